#pragma once

#include <array>
#include <string>
#include <string_view>

namespace models {

inline constexpr std::array<std::string_view, 2> kLanguages = {"id", "en"};
inline constexpr std::array<std::string_view, 5> kVoiceProfiles = {"robot_f1", "robot_f2", "robot_m1", "robot_m2",
                                                                   "robot_x1"};
inline constexpr std::array<std::string_view, 3> kPersonalityStyles = {"balance", "work", "heart"};
inline constexpr std::array<std::string_view, 3> kCommunicationStyles = {"casual", "formal", "slang"};
inline constexpr std::string_view kDefaultKestoName = "Tavizo";

// The emotion ids a chat message may carry.
inline constexpr std::array<std::string_view, 17> kMessageEmotions = {
    "idle", "listening", "thinking", "speaking", "angry",   "happy",     "confused", "sleepy", "excited",
    "sad",  "calm",      "curious",  "playful",  "focused", "surprised", "worried",  "proud"};

// Each normaliser trims (Unicode white space), lower-cases (full Unicode) and
// matches the whole text.
// "en" -> "en"; anything else -> "id".
std::string normalize_language(std::string_view value);
// A profile id -> itself; "calm" -> "robot_f2"; anything else -> "robot_f1".
std::string normalize_voice_profile(std::string_view value);
// "work"/"focused" -> "work"; "heart"/"playful"/"supportive" -> "heart"; else "balance".
std::string normalize_personality_style(std::string_view value);
// "slang" -> "slang"; "formal" -> "formal"; anything else -> "casual".
std::string normalize_communication_style(std::string_view value);

// Exact match against the 17 message emotion ids.
bool is_message_emotion(std::string_view value);
// Trimmed and lower-cased; one of the 17 ids -> itself, anything else -> "idle".
std::string normalize_message_emotion(std::string_view value);

// Display label of a voice profile. Both inputs are compared exactly:
// language "en" or "id" picks the column, any other language gives "Suara Robot";
// an unknown profile gives "Robot Voice" / "Suara Robot".
std::string_view voice_profile_label(std::string_view language, std::string_view voice_profile);

}  // namespace models
