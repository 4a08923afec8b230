/*
 * Tests the fixed directive and hint sentences that are chosen from user settings, detected
 * signals and the latest message. Each lookup maps a key to one English or Indonesian sentence,
 * and any key it does not know gets a default row. The bool argument selects English when true.
 * register_adaptation_hint looks for slang words standing alone between spaces, and it treats only
 * the exact code "en" as English.
 */
#include "ai/prompt_hints.hpp"

#include <gtest/gtest.h>

namespace {

// This is the fallback text. Matching is case-sensitive, so "Work" and "HEART" land here along
// with empty and unknown names.
constexpr const char* kBalance = "Balance both sides: practical help plus warm companionship in every response.";

TEST(PromptHints, PersonalityDirectiveIsEnglishAndExact) {
  EXPECT_EQ(ai::personality_directive("work"),
            "Prioritize productivity: concise, practical, and action-oriented with clear next steps.");
  EXPECT_EQ(ai::personality_directive("heart"),
            "Prioritize emotional support: empathetic, validating, warm, and gently comforting.");
  for (const char* other : {"balance", "Work", "", "HEART", "chaos"})
    EXPECT_EQ(ai::personality_directive(other), kBalance);
}

TEST(PromptHints, UnknownValuesTakeTheDefaultRow) {
  struct Case {
    std::string_view got;
    std::string_view want;
  };
  // Each row pairs a result with its expected text. An unknown style gets the everyday row, and
  // "Slang" with a capital misses the slang row. "robot_f9" and the upper-case "ROBOT_F1" both get
  // the generic cute-robot text, while "robot_f1" gets its own row. An unknown signal gets the
  // no-disclosure text, and an unknown support intent gets the general uplift row.
  const Case cases[] = {
      {ai::communication_style_directive("Slang", true),
       "Use natural everyday conversational style that feels human and warm."},
      {ai::communication_style_directive("", false),
       "Gunakan gaya percakapan sehari-hari yang natural, hangat, dan manusiawi."},
      {ai::communication_style_directive("slang", false),
       "Gunakan gaya santai yang gaul dan asik secara natural, tetap sopan dan mudah dipahami."},
      {ai::communication_style_directive("formal", true),
       "Use polished professional language, clear structure, and avoid slang."},
      {ai::voice_tone_hint("robot_f9", true), "cute robot tone: playful, clear, and friendly"},
      {ai::voice_tone_hint("ROBOT_F1", false), "nada robot imut: playful, jelas, dan ramah"},
      {ai::voice_tone_hint("robot_m2", true), "energetic masculine robot tone: lively, playful, and fun"},
      {ai::voice_tone_hint("robot_f1", false), "nada robot wanita imut: gembira, playful, dan manis"},
      {ai::emotional_signal_hint("bored", true), "No explicit emotional disclosure detected."},
      {ai::emotional_signal_hint("", false), "Tidak ada pengungkapan emosi eksplisit."},
      {ai::emotional_signal_hint("worried", true),
       "User is anxious/worried. Acknowledge concern and give grounding support."},
      {ai::emotional_signal_hint("sleepy", false), "User sedang lelah. Respon menenangkan dan beri langkah ringan."},
      {ai::mood_support_intent_hint("general", true),
       "User is uplifting the companion mood. Be grateful and improve mood."},
      {ai::mood_support_intent_hint("xyz", false),
       "User sedang menaikkan mood companion. Balas berterima kasih dan tunjukkan mood membaik."},
      {ai::mood_support_intent_hint("worried", true),
       "User reassures the companion from worry. Respond calmer with one stabilizing condition."},
      {ai::mood_support_intent_hint("angry", false),
       "User mencoba menenangkan companion dari marah/kesal. Redakan dan apresiasi."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(PromptHints, NoDetectionFallbacksNameTheCompanion) {
  // These fallbacks differ from the unknown-key rows: they speak of the latest message.
  EXPECT_EQ(ai::no_emotional_signal_hint(true), "No explicit user emotional disclosure in latest message.");
  EXPECT_EQ(ai::no_emotional_signal_hint(false), "Tidak ada pengungkapan emosi eksplisit dari user di pesan terakhir.");
  // companion_display_name trims the surrounding spaces, and a blank name becomes "Tavizo". The
  // intent fallback inserts whichever name results.
  EXPECT_EQ(ai::no_mood_support_intent_hint(ai::companion_display_name("  Miko "), true),
            "No explicit user attempt to uplift Miko mood in latest message.");
  EXPECT_EQ(ai::no_mood_support_intent_hint(ai::companion_display_name(" "), false),
            "Tidak ada usaha eksplisit user untuk menenangkan/menaikkan mood Tavizo di pesan terakhir.");
  EXPECT_EQ(ai::companion_display_name(""), "Tavizo");
}

TEST(PromptHints, RegisterNeedsSpaceDelimitedSlangTokens) {
  const std::string casual_en =
      "User is using casual Indonesian slang. Mirror casually and naturally, while keeping the reply clear and "
      "respectful.";
  const std::string neutral_en = "Adapt your register to user tone: formal when user formal, casual when user casual.";
  const std::string casual_id =
      "User pakai gaya santai/slang. Balas santai, natural, dan tetap jelas (boleh pakai gue/lo secukupnya).";
  const std::string neutral_id =
      "Sesuaikan gaya bahasa user secara natural: formal saat user formal, santai saat user santai.";
  struct Case {
    const char* message;
    bool casual;
  };
  // Case does not matter, but the token must be bounded by spaces or the ends. So "gue," with its
  // comma, "lo\n" with its line break and "gak?" with its question mark all miss, while "ga" alone
  // or "lu" inside a sentence hit.
  const Case cases[] = {
      {"gue capek banget", true},  {"GUE LAGI DI RUMAH", true}, {"ga", true},
      {"mau makan dong ya", true}, {"gue, capek", false},       {"halo", false},
      {"aku nggak tahu", false},   {"lagi apa lo\n", false},    {"", false},
      {"kamu gimana gak?", false}, {"itu lu ya", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ai::register_adaptation_hint(c.message, "en"), c.casual ? casual_en : neutral_en) << c.message;
    EXPECT_EQ(ai::register_adaptation_hint(c.message, "id"), c.casual ? casual_id : neutral_id) << c.message;
  }
  EXPECT_EQ(ai::register_adaptation_hint("gue", "EN"), casual_id);  // only exactly "en" is English
}

}  // namespace
