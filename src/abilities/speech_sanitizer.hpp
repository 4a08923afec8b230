#pragma once

#include <string>
#include <string_view>

namespace abilities {

// The part of a reply worth hearing: reading instructions, markdown emphasis,
// speaker labels and code blocks removed, technical sentences and words
// dropped. Never empty: with nothing speakable left, a line saying that the
// details are in the chat. `text` is already trimmed and not empty;
// `language` is used as received ("id" picks the Indonesian reading
// instructions, "en" the English closing line).
std::string sanitize_tts_input(std::string_view text, std::string_view language);

inline constexpr std::string_view kTechnicalDetailsEn = "I sent the technical details in chat.";
inline constexpr std::string_view kTechnicalDetailsId = "Detail teknisnya aku kirim di chat ya.";

}  // namespace abilities
