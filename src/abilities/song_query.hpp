#pragma once

// Turns a song request ("putar lagu Hello dari Adele", "play ... by ...") into
// the words worth typing into the music application's search: artist first,
// then title. Indonesian and English phrases are always active together.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "abilities/desktop_text.hpp"

namespace abilities {

// The search query, possibly empty (nothing searchable was named).
std::string normalize_spotify_query(std::string_view request);

// One piece without quotes, filler openers and endings and end punctuation.
std::string trim_spotify_filler(std::string_view piece);

// The text before and after the earliest of `phrases` in the lower-cased copy
// (the earlier-listed phrase wins a tie), both trimmed; nothing when none occurs.
std::optional<std::pair<std::string, std::string>> split_on_first_phrase(const desktop_text::Lowered& text,
                                                                         desktop_text::Phrases phrases);

}  // namespace abilities
