#pragma once

// Keyword detectors over the user's latest message. Each lower-cases the whole
// text (full Unicode) and looks for its phrases as plain substrings, in list
// order; the first phrase found decides.

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ai {

// "sad", "worried", "angry", "happy", "excited" or "sleepy".
std::optional<std::string> detect_user_emotional_signal(std::string_view text);
// "sad", "angry", "worried" or "general": the user is trying to lift the companion's mood.
std::optional<std::string> detect_mood_support_intent(std::string_view text);
bool detect_venting_intent(std::string_view text);
bool detect_affection_intent(std::string_view text);
bool detect_entertainment_intent(std::string_view text);
// Trimmed, at most 18 characters, and holding one of the confirmation words.
bool is_short_confirmation(std::string_view text);
// "calm" for exactly "sleepy" or "worried", else "happy".
std::string mood_support_target_emotion(std::string_view intent);

// Plain substring test of each phrase in order (no lower-casing here).
bool contains_any(std::string_view haystack, std::span<const std::string_view> phrases);
inline bool contains_any(std::string_view haystack, std::initializer_list<std::string_view> phrases) {
  return contains_any(haystack, std::span<const std::string_view>(phrases.begin(), phrases.size()));
}

}  // namespace ai
