#pragma once

// Whether a chat message asks for one of the lookup abilities, and the words to
// look up. Pure; Indonesian and English triggers are always active together.

#include <optional>
#include <string>
#include <string_view>

namespace abilities {

std::optional<std::string> detect_image_generation_prompt(std::string_view message);
std::optional<std::string> detect_live_image_search_query(std::string_view message);
std::optional<std::string> detect_live_web_search_query(std::string_view message);
std::optional<std::string> detect_ebook_search_query(std::string_view message);

}  // namespace abilities
