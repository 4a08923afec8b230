#pragma once

// Decides from one chat message (and the recent history) whether the user asks
// for a desktop action, and which. Pure text work: Indonesian and English
// phrases are always active together; only the calendar step reads the clock.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "abilities/desktop_action.hpp"
#include "models/clock.hpp"
#include "models/records.hpp"

namespace abilities {

// `history` is the recent chat, oldest first (the chat passes the last 72
// stored messages, ending with the one being answered).
std::optional<ComputerControlAction> detect_computer_control_action(
    std::string_view message, std::span<const models::ChatMessage> history,
    const models::Clock& clock = models::system_clock());

// The first http(s) or "www." piece of the text ("www." gains "https://").
std::optional<std::string> extract_url(std::string_view text);
// The app key named in a lower-cased message.
std::optional<std::string> infer_app_name_from_message(std::string_view lower);
// The typed text after the first keyword (found case-blind) that leaves a
// non-empty remainder, trimmed.
std::optional<std::string> extract_after_keyword(std::string_view text,
                                                 std::initializer_list<std::string_view> keywords);
// "path => content": both trimmed, the path without surrounding quotes.
std::optional<std::pair<std::string, std::string>> split_path_and_content(std::string_view text);
// The note text without a leading placement phrase ("di notepad ", ...).
std::string normalize_write_note_content(std::string_view text);

}  // namespace abilities
