/*
 * Maps stored style settings and detector results to one-sentence prompt guidance, each held as an
 * Indonesian/English text pair. Most lookups go through by_key. It scans a small constant table of
 * KeyedLine rows and falls back to a fixed pair when the key is absent, so any string, empty
 * included, yields some text. The caller passes the language as a bool, except in
 * register_adaptation_hint, which compares its language argument with "en" itself. No state is
 * kept between calls; the tables and static constants are only read.
 */
#include "ai/prompt_hints.hpp"

#include <array>

#include <fmt/format.h>

#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

using text::Bilingual;

// One table row: the exact lookup key and its text pair. As every initializer below is written,
// the Indonesian text comes first and the English text second.
struct KeyedLine {
  std::string_view key;
  Bilingual text;
};

// Linear scan that returns the first row whose key equals the given one exactly, so matching is
// case-sensitive. With no match it returns the caller's fallback pair.
template <std::size_t N>
Bilingual by_key(const std::array<KeyedLine, N>& table, std::string_view key, Bilingual fallback) {
  for (const auto& row : table) {
    if (row.key == key) return row.text;
  }
  return fallback;
}

}  // namespace

// Always English, whatever the user's language. Only "work" and "heart" get their own focus; every
// other value, empty included, gets the balanced line.
std::string_view personality_directive(std::string_view style) {
  if (style == "work") return "Prioritize productivity: concise, practical, and action-oriented with clear next steps.";
  if (style == "heart") return "Prioritize emotional support: empathetic, validating, warm, and gently comforting.";
  return "Balance both sides: practical help plus warm companionship in every response.";
}

// By communication style; anything else is "casual".
constexpr std::array<KeyedLine, 2> kCommunicationStyles = {{
    {"slang",
     {"Gunakan gaya santai yang gaul dan asik secara natural, tetap sopan dan mudah dipahami.",
      "Use friendly casual language with light slang naturally; keep it respectful and readable."}},
    {"formal",
     {"Gunakan bahasa rapi dan profesional, jelas, terstruktur, tanpa slang berlebihan.",
      "Use polished professional language, clear structure, and avoid slang."}},
}};

// Only "slang" and "formal" are table keys, so any other style falls through to the casual
// everyday-conversation pair.
std::string_view communication_style_directive(std::string_view style, bool english) {
  return by_key(kCommunicationStyles, style,
                {"Gunakan gaya percakapan sehari-hari yang natural, hangat, dan manusiawi.",
                 "Use natural everyday conversational style that feels human and warm."})
      .in(english);
}

// By voice profile.
constexpr std::array<KeyedLine, 5> kVoiceTones = {{
    {"robot_f1",
     {"nada robot wanita imut: gembira, playful, dan manis", "cute feminine robot tone: bright, playful, and sweet"}},
    {"robot_f2",
     {"nada robot wanita lembut: tenang, cozy, dan halus", "soft feminine robot tone: calm, cozy, and gentle"}},
    {"robot_m1",
     {"nada robot pria hangat: ramah, stabil, dan dekat", "warm masculine robot tone: friendly, steady, and close"}},
    {"robot_m2",
     {"nada robot pria aktif: lincah, playful, dan seru", "energetic masculine robot tone: lively, playful, and fun"}},
    {"robot_x1",
     {"nada robot netral imut: kecil, bubbly, dan menyenangkan",
      "neutral cute robot tone: tiny, bubbly, and cheerful"}},
}};

// Exact match against the five robot_* keys; any other profile, empty included, gets the generic
// cute-robot tone.
std::string_view voice_tone_hint(std::string_view profile, bool english) {
  return by_key(kVoiceTones, profile,
                {"nada robot imut: playful, jelas, dan ramah", "cute robot tone: playful, clear, and friendly"})
      .in(english);
}

// By the emotion the user disclosed.
constexpr std::array<KeyedLine, 6> kEmotionalSignals = {{
    {"sad",
     {"User sedang sedih. Validasi dulu, lembut, dan menenangkan.",
      "User is sharing sadness. Validate first, be gentle and comforting."}},
    {"angry",
     {"User sedang marah/kesal. Validasi emosi dan redakan dengan hormat.",
      "User is angry/upset. Validate emotion and de-escalate respectfully."}},
    {"happy",
     {"User sedang bahagia. Ikut senang dan kuatkan momentumnya.",
      "User is happy. Share the joy and reinforce positive momentum."}},
    {"sleepy",
     {"User sedang lelah. Respon menenangkan dan beri langkah ringan.",
      "User is tired/exhausted. Be soothing and suggest gentle next steps."}},
    {"worried",
     {"User sedang cemas/khawatir. Akui kekhawatirannya dan bantu menenangkan.",
      "User is anxious/worried. Acknowledge concern and give grounding support."}},
    {"excited",
     {"User sedang antusias. Ikuti energinya sambil tetap membantu.",
      "User is excited. Match upbeat energy while staying useful."}},
}};

// Unknown signals get a "no explicit disclosure" pair. Its wording differs from
// no_emotional_signal_hint, which is the text for when the detectors found no signal at all.
std::string_view emotional_signal_hint(std::string_view signal, bool english) {
  return by_key(kEmotionalSignals, signal,
                {"Tidak ada pengungkapan emosi eksplisit.", "No explicit emotional disclosure detected."})
      .in(english);
}

// By the mood the user lifts the companion from.
constexpr std::array<KeyedLine, 3> kMoodSupportIntents = {{
    {"sad",
     {"User sedang menenangkan companion dari sedih. Balas hangat dan lebih cerah.",
      "User is cheering the companion up from sadness. Respond grateful and brighter."}},
    {"angry",
     {"User mencoba menenangkan companion dari marah/kesal. Redakan dan apresiasi.",
      "User tries to calm the companion from anger/annoyance. De-escalate and appreciate."}},
    {"worried",
     {"User meyakinkan companion dari rasa khawatir. Respon lebih tenang dengan satu syarat stabilisasi.",
      "User reassures the companion from worry. Respond calmer with one stabilizing condition."}},
}};

// Three intents have their own line; "general" and every other value land on the generic uplift
// fallback.
std::string_view mood_support_intent_hint(std::string_view intent, bool english) {
  return by_key(kMoodSupportIntents, intent,
                {"User sedang menaikkan mood companion. Balas berterima kasih dan tunjukkan mood membaik.",
                 "User is uplifting the companion mood. Be grateful and improve mood."})
      .in(english);
}

std::string_view no_emotional_signal_hint(bool english) {
  static constexpr Bilingual kNone = {"Tidak ada pengungkapan emosi eksplisit dari user di pesan terakhir.",
                                      "No explicit user emotional disclosure in latest message."};
  return kNone.in(english);
}

// fmt::runtime is needed because the format string is picked from the pair at run time and cannot
// be checked at compile time. Each text has exactly one {} slot, and companion_name fills it.
std::string no_mood_support_intent_hint(std::string_view companion_name, bool english) {
  static constexpr Bilingual kNone = {
      "Tidak ada usaha eksplisit user untuk menenangkan/menaikkan mood {} di pesan terakhir.",
      "No explicit user attempt to uplift {} mood in latest message."};
  return fmt::format(fmt::runtime(kNone.in(english)), companion_name);
}

std::string register_adaptation_hint(std::string_view message, std::string_view language) {
  static constexpr std::array<std::string_view, 9> kTokens = {" gue ", " gw ",   " gua ", " lo ", " lu ",
                                                              " nih ", " dong ", " gak ", " ga "};
  // Lower-casing and padding with spaces let a token match at the very start or end of the message
  // as well as in the middle. Only words bounded by spaces count, so "ga" inside "gaya" does not
  // match. Example: "Gue capek" becomes " gue capek " and matches " gue ".
  const std::string padded = " " + text::to_lower(message) + " ";
  bool casual = false;
  // One hit is enough to choose the casual line, so the loop stops at the first match.
  for (const std::string_view token : kTokens) {
    if (padded.find(token) != std::string::npos) {
      casual = true;
      break;
    }
  }
  static constexpr Bilingual kCasual = {
      "User pakai gaya santai/slang. Balas santai, natural, dan tetap jelas (boleh pakai gue/lo secukupnya).",
      "User is using casual Indonesian slang. Mirror casually and naturally, while keeping the reply clear and "
      "respectful."};
  static constexpr Bilingual kAdapt = {
      "Sesuaikan gaya bahasa user secara natural: formal saat user formal, santai saat user santai.",
      "Adapt your register to user tone: formal when user formal, casual when user casual."};
  // Only the exact string "en" selects English; any other language value, empty included, gets
  // Indonesian.
  return std::string((casual ? kCasual : kAdapt).in(language == "en"));
}

std::string companion_display_name(std::string_view kesto_name) {
  // A name made only of whitespace counts as blank and is replaced by the fixed default name.
  const std::string_view trimmed = text::trim(kesto_name);
  return trimmed.empty() ? std::string("Tavizo") : std::string(trimmed);
}

}  // namespace ai
