/*
 * Checks the voice choice for both speech services and the style instructions sent to OpenAI.
 * map_google_voice_profile takes a table row by exact language and profile: language code, voice
 * name, gender, speaking rate, then pitch. An optional override setting replaces only the name.
 * map_openai_voice_profile prefers a configured voice over the profile's own.
 * tts_style_instructions joins a base paragraph for the language with a sentence for the profile.
 */
#include "abilities/speech_voices.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using abilities::GoogleVoiceSelection;
using abilities::map_google_voice_profile;
using abilities::map_openai_voice_profile;
using abilities::tts_style_instructions;

TEST(GoogleVoice, TableByExactLanguageAndProfile) {
  struct Case {
    std::string language, profile;
    GoogleVoiceSelection want;
  } cases[] = {
      {"en", "robot_m1", {"en-US", "en-US-Wavenet-J", "MALE", 0.98f, 1.4f}},
      {"id", "robot_f1", {"id-ID", "id-ID-Wavenet-A", "FEMALE", 1.01f, 3.0f}},
      {"en", "robot_f1", {"en-US", "en-US-Wavenet-F", "FEMALE", 1.01f, 2.8f}},
      {"id", "robot_f2", {"id-ID", "id-ID-Wavenet-D", "FEMALE", 0.99f, 2.4f}},
      {"en", "robot_f2", {"en-US", "en-US-Wavenet-C", "FEMALE", 0.99f, 2.2f}},
      {"id", "robot_m1", {"id-ID", "id-ID-Wavenet-B", "MALE", 0.98f, 1.6f}},
      {"id", "robot_m2", {"id-ID", "id-ID-Wavenet-C", "MALE", 1.0f, 2.0f}},
      {"en", "robot_m2", {"en-US", "en-US-Wavenet-I", "MALE", 1.0f, 1.8f}},
      {"id", "robot_x1", {"id-ID", "id-ID-Wavenet-A", "FEMALE", 1.0f, 2.6f}},
      {"en", "robot_x1", {"en-US", "en-US-Wavenet-H", "FEMALE", 1.0f, 2.4f}},
      {"EN", "robot_m1", {"id-ID", "id-ID-Wavenet-B", "MALE", 0.98f, 1.6f}},
      {"en-US", "robot_m1", {"id-ID", "id-ID-Wavenet-B", "MALE", 0.98f, 1.6f}},
      {"", "robot_m1", {"id-ID", "id-ID-Wavenet-B", "MALE", 0.98f, 1.6f}},
      {"id", "ROBOT_F1", {"id-ID", "id-ID-Wavenet-A", "FEMALE", 1.0f, 2.2f}},
      {"en", "", {"en-US", "en-US-Wavenet-H", "FEMALE", 1.0f, 2.1f}},
  };
  for (const auto& c : cases) {
    // GoogleVoiceSelection is compared whole with ==, so a wrong rate or pitch fails the case as
    // well as a wrong name.
    EXPECT_EQ(map_google_voice_profile(c.language, c.profile, std::nullopt), c.want) << c.language << " " << c.profile;
  }
}

// Only the lower-case "all:" or "global:" prefix is honoured, and the name after it is trimmed. An
// empty name, or a bare name with no "=", is ignored. Otherwise entries split on "," or ";", with
// keys for language, language.profile, profile, all or global matched without regard to case. In
// these cases the first matching entry with a non-empty value wins, and a value is split at its
// first "=" only.
TEST(GoogleVoice, OverrideSetting) {
  struct Case {
    std::string setting, language, profile, name;
  } cases[] = {
      {"all:en-US-Wavenet-D", "id", "robot_f1", "en-US-Wavenet-D"},  // nothing checks the language
      {"global:  id-ID-Wavenet-C ", "en", "robot_m1", "id-ID-Wavenet-C"},
      {"all:a,b;c=d", "en", "robot_m1", "a,b;c=d"},  // after the prefix the name is taken whole
      {"All:x", "en", "robot_m1", "en-US-Wavenet-J"},
      {"ALL:x", "en", "robot_m1", "en-US-Wavenet-J"},
      {"all:", "en", "robot_m1", "en-US-Wavenet-J"},
      {"global:", "en", "robot_m1", "en-US-Wavenet-J"},
      {"id-ID-Wavenet-B", "id", "robot_m1", "id-ID-Wavenet-B"},  // a bare name is ignored ...
      {"id-ID-Wavenet-D", "id", "robot_m1", "id-ID-Wavenet-B"},  // ... whatever it names
      {"en=en-US-Wavenet-A; en.robot_f1=en-US-Wavenet-E", "en", "robot_f1", "en-US-Wavenet-A"},
      {"EN.ROBOT_F1 = en-US-Wavenet-E", "en", "robot_f1", "en-US-Wavenet-E"},
      {"robot_f1=,robot_f1=id-ID-Wavenet-D", "id", "robot_f1", "id-ID-Wavenet-D"},
      {",;  ;robot_f1=id-ID-Wavenet-D", "id", "robot_f1", "id-ID-Wavenet-D"},  // empty entries are skipped
      {"x,y;z", "id", "robot_f1", "id-ID-Wavenet-A"},
      {"robot_m2=a=b", "id", "robot_m2", "a=b"},
      {"en=en-US-Wavenet-A", "id", "robot_f1", "id-ID-Wavenet-A"},  // another language's key
      {"id=X;all=Y", "en", "robot_f1", "Y"},                        // all inside a list matches everything
      {"Global=Z", "en", "robot_f1", "Z"},
      {"   ", "en", "robot_f1", "en-US-Wavenet-F"},
  };
  for (const auto& c : cases) {
    const auto got = map_google_voice_profile(c.language, c.profile, c.setting);
    EXPECT_EQ(got.name, c.name) << c.setting;
    // The override only changes the name; language code and pitch still come from the table.
    const auto table = map_google_voice_profile(c.language, c.profile, std::nullopt);
    EXPECT_EQ(got.language_code, table.language_code) << c.setting;
    EXPECT_EQ(got.pitch, table.pitch) << c.setting;
  }
}

// Profile names match case-sensitively, and an unmatched profile gets "alloy". A configured voice
// wins over any profile.
TEST(OpenAiVoice, ConfiguredVoiceElseByProfile) {
  EXPECT_EQ(map_openai_voice_profile("robot_f1", std::nullopt), "shimmer");
  EXPECT_EQ(map_openai_voice_profile("robot_f2", std::nullopt), "shimmer");
  EXPECT_EQ(map_openai_voice_profile("robot_m1", std::nullopt), "echo");
  EXPECT_EQ(map_openai_voice_profile("robot_m2", std::nullopt), "alloy");
  EXPECT_EQ(map_openai_voice_profile("robot_x1", std::nullopt), "alloy");
  EXPECT_EQ(map_openai_voice_profile("Robot_F1", std::nullopt), "alloy");
  EXPECT_EQ(map_openai_voice_profile("robot_m1", std::string("nova")), "nova");
}

// The English paragraph is 593 bytes and the Indonesian one 600, and each ends with the profile's
// sentence. The paragraphs quote the sanitizer's closing lines, so that line is read naturally.
// Any language other than "id" takes the English paragraph, and profiles keep their own English
// sentence. An unknown profile gets a generic one.
TEST(StyleInstructions, BaseParagraphAndSentence) {
  const std::string en_base = tts_style_instructions("en", "robot_f1");
  const std::string en_sentence = " Keep it like a cute little robot girl voice: cheerful, sweet, playful.";
  ASSERT_TRUE(en_base.ends_with(en_sentence));
  EXPECT_EQ(en_base.size() - en_sentence.size(), 593u);
  EXPECT_NE(en_base.find("\"I sent the technical details in chat.\""), std::string::npos);

  const std::string id_f1 = tts_style_instructions("id", "robot_f1");
  EXPECT_EQ(id_f1.size(), 705u);
  const std::string id_sentence =
      " Nada robot anak perempuan yang imut, gembira, dan manis; tetap natural dengan pelafalan Indonesia jelas.";
  ASSERT_TRUE(id_f1.ends_with(id_sentence));
  EXPECT_EQ(id_f1.size() - id_sentence.size(), 600u);
  EXPECT_TRUE(id_f1.starts_with("Bacakan seperti percakapan teman dekat:"));
  EXPECT_NE(id_f1.find("\"Detail teknisnya aku kirim di chat ya.\""), std::string::npos);

  // Any other language: the English paragraph with the short sentence.
  const std::string other = tts_style_instructions("en-US", "robot_m1");
  EXPECT_EQ(other, en_base.substr(0, 593) + " Use a warm little robot boy tone, avoid deep bass.");
  EXPECT_EQ(tts_style_instructions("EN", "nobody"), en_base.substr(0, 593) + " Use a playful child-like robot tone.");
  EXPECT_EQ(tts_style_instructions("en", "robot_x1"),
            en_base.substr(0, 593) + " Keep it neutral tiny child-like robot: bubbly and adorable.");
  EXPECT_EQ(
      tts_style_instructions("id", ""),
      id_f1.substr(0, 600) + " Nada robot anak kecil yang imut, jelas, ramah, dan natural dengan aksen Indonesia.");
}

}  // namespace
