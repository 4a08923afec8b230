#pragma once

// One-sentence guidance lines for the system prompt, from the user's stored
// styles and from what the latest message shows. Pure: every input, known or
// not, gives a fixed text.

#include <string>
#include <string_view>

namespace ai {

// English in both languages.
std::string_view personality_directive(std::string_view personality_style);
std::string_view communication_style_directive(std::string_view communication_style, bool english);
// No final full stop: the prompt punctuates it.
std::string_view voice_tone_hint(std::string_view voice_profile, bool english);
// For a detected signal (sad, angry, happy, sleepy, worried, excited).
std::string_view emotional_signal_hint(std::string_view signal, bool english);
// For a detected intent (sad, angry, worried, general).
std::string_view mood_support_intent_hint(std::string_view intent, bool english);
// The slot texts when the detectors found nothing.
std::string_view no_emotional_signal_hint(bool english);
// `companion_name` is the display name (kesto_name trimmed, "Tavizo" when blank).
std::string no_mood_support_intent_hint(std::string_view companion_name, bool english);
// Casual when the padded, lower-cased message holds a space-delimited slang token.
std::string register_adaptation_hint(std::string_view message, std::string_view language);

// kesto_name trimmed, or "Tavizo" when nothing is left.
std::string companion_display_name(std::string_view kesto_name);

}  // namespace ai
