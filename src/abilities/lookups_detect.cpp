#include "abilities/lookups_detect.hpp"

#include <array>
#include <cstddef>
#include <span>

#include "abilities/lookups_text.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

using namespace std::string_view_literals;

// Every trigger ends with its blank: a trigger at the very end of a message
// never matches.
constexpr std::array kWebSearchTriggers = {
    "/search "sv,        "/web "sv,
    "cari di web "sv,    "cari di internet "sv,
    "cariin di web "sv,  "cariin di internet "sv,
    "search web "sv,     "search internet "sv,
    "find on web "sv,    "find in web "sv,
    "berita terbaru "sv, "news terbaru "sv,
    "latest news "sv,    "harga terbaru "sv,
    "harga hari ini "sv, "price today "sv,
    "update terbaru "sv,
};
constexpr std::array kImageGenerationTriggers = {
    "buat gambar "sv,    "bikinin gambar "sv, "generate gambar "sv, "gambarin "sv,
    "buat ilustrasi "sv, "generate image "sv, "create image "sv,    "make image "sv,
};
constexpr std::array kImageSearchTriggers = {
    "cari gambar "sv,   "cariin gambar "sv, "carikan gambar "sv, "cari foto "sv, "cariin foto "sv, "search image "sv,
    "search images "sv, "show me image "sv, "show me images "sv, "/image "sv,    "/img "sv,
};
constexpr std::array kEbookTriggers = {
    "cariin ebook tentang "sv, "cariin ebook "sv, "cari ebook tentang "sv, "cari ebook "sv,  "recommend ebook about "sv,
    "find ebook about "sv,     "find ebook "sv,   "ebook tentang "sv,      "ebook about "sv,
};
// "cariin" before "cari", so that it goes whole.
constexpr std::array kEbookFillers = {
    "cariin"sv, "cari"sv, "ebook"sv, "e-book"sv, "dong"sv,    "please"sv,
    "tolong"sv, "ya"sv,   "nih"sv,   "about"sv,  "tentang"sv,
};

// The text after the first trigger (in table order) whose rest, trimmed, has at
// least `min_chars` characters. The trigger is found in the lower-cased copy and
// the rest is cut from the text as typed at the matching character boundary.
std::optional<std::string> after_trigger(std::string_view trimmed, const LoweredText& lowered,
                                         std::span<const std::string_view> triggers, std::size_t min_chars) {
  for (const std::string_view trigger : triggers) {
    const std::size_t pos = lowered.lower().find(trigger);
    if (pos == std::string::npos) continue;
    const auto cut = lowered.original_offset(pos + trigger.size());
    if (!cut) continue;
    const std::string_view rest = text::trim(trimmed.substr(*cut));
    if (text::char_count(rest) >= min_chars) return std::string(rest);
  }
  return std::nullopt;
}

std::optional<std::string> detect(std::string_view message, std::span<const std::string_view> triggers,
                                  std::size_t min_chars) {
  const std::string_view trimmed = text::trim(message);
  if (trimmed.empty()) return std::nullopt;
  const LoweredText lowered(trimmed);
  return after_trigger(trimmed, lowered, triggers, min_chars);
}

}  // namespace

std::optional<std::string> detect_image_generation_prompt(std::string_view message) {
  return detect(message, kImageGenerationTriggers, 3);
}

std::optional<std::string> detect_live_image_search_query(std::string_view message) {
  return detect(message, kImageSearchTriggers, 2);
}

std::optional<std::string> detect_live_web_search_query(std::string_view message) {
  return detect(message, kWebSearchTriggers, 2);
}

std::optional<std::string> detect_ebook_search_query(std::string_view message) {
  const std::string_view trimmed = text::trim(message);
  if (trimmed.empty()) return std::nullopt;
  const LoweredText lowered(trimmed);
  const std::string& lower = lowered.lower();
  if (lower.find("ebook") == std::string::npos && lower.find("e-book") == std::string::npos) return std::nullopt;
  if (auto query = after_trigger(trimmed, lowered, kEbookTriggers, 2)) return query;

  // No trigger: the lower-cased message without its filler words.
  std::string rest = lower;
  for (const std::string_view filler : kEbookFillers) rest = text::replace_all(rest, filler, " ");
  std::string query = collapse_white_space(rest);
  if (text::char_count(query) < 2) return std::nullopt;
  return query;
}

}  // namespace abilities
