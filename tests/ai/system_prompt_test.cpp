/*
 * Tests build_system_prompt against stored expected prompts and checks the hour-based wording it
 * relies on. A PromptContext bundles preferences, profile, latest message, attachments, history,
 * memories, an optional emotional signal, an optional support intent, and the hour and minute.
 * Because the time comes in as plain numbers, each case can be compared byte for byte. golden
 * reads an expected file from the TAVIZO_GOLDEN_DIR directory.
 */
#include "ai/system_prompt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using models::ChatMessage;

// Reads in binary so line endings and every other byte are compared unchanged.
std::string golden(const std::string& name) {
  const auto path = std::filesystem::path(TAVIZO_GOLDEN_DIR) / name;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each message has id 1 and emotion idle; only the role and text vary.
ChatMessage msg(std::string role, std::string text) {
  return ChatMessage{1, std::move(role), std::move(text), "idle", ""};
}

TEST(SystemPrompt, GoldenEnglishMorning) {
  models::AppConfig prefs;
  prefs.language = "en";
  prefs.kesto_name = "Miko";
  prefs.user_name = "Budi";
  prefs.user_about = "I build web apps and love coffee";
  prefs.voice_profile = "robot_m1";
  prefs.personality_style = "work";
  prefs.communication_style = "formal";
  models::VoxaProfile profile;
  profile.days_alive = 12;
  profile.growth_stage = "child";
  profile.bond_level = 42;
  profile.mood = "happy";
  profile.hunger = 70;
  profile.energy = 64;
  profile.conversation_count = 37;
  const std::string message = "Can you help me debug my API deploy?";
  const std::vector<ChatMessage> history = {msg("user", "I have a deadline for the project tomorrow"),
                                            msg("assistant", "Let's plan it together. What is left?"),
                                            msg("user", message)};
  const std::vector<std::string> memories = {
      "User habit: frequently asks about coding, debugging, and technical implementation.", "User likes coffee"};
  const std::vector<models::ChatAttachmentInput> attachments;
  // Hour 9 and minute 5 match "0905" in the file name. There is no signal or support intent here.
  ai::PromptContext context{prefs, profile, message, attachments, history, memories, std::nullopt, std::nullopt, 9, 5};
  EXPECT_EQ(ai::build_system_prompt(context), golden("prompt_en_0905.txt"));
}

TEST(SystemPrompt, GoldenEnglishNightWithAnImageAndASignal) {
  models::AppConfig prefs;
  prefs.language = "en";
  prefs.muted = true;
  // A voice name that is not in the tone table takes the default tone row.
  prefs.voice_profile = "robot_x1";
  prefs.personality_style = "heart";
  prefs.communication_style = "casual";
  // A default-constructed profile, so every stat and counter keeps its default.
  const models::VoxaProfile profile;
  const std::string message = "I feel so sad tonight";
  const std::vector<ChatMessage> history = {msg("user", message)};
  models::ChatAttachmentInput image;
  image.id = "1";
  image.kind = "image";
  image.name = "cat.png";
  image.mime_type = "image/png";
  image.size_bytes = 2048;
  image.preview_image_data_url = "data:image/png;base64,AAAA";
  const std::vector<models::ChatAttachmentInput> attachments = {image};
  const std::vector<std::string> memories;
  // 03:00 falls in the night wording, and the signal "sad" is passed in as given.
  ai::PromptContext context{prefs, profile, message, attachments, history, memories, "sad", std::nullopt, 3, 0};
  EXPECT_EQ(ai::build_system_prompt(context), golden("prompt_en_0300.txt"));
}

TEST(SystemPrompt, GoldenIndonesianAfternoon) {
  models::AppConfig prefs;
  prefs.language = "id";
  // The name carries surrounding spaces, which the display name trims.
  prefs.kesto_name = " Kiko ";
  prefs.user_name = "Sari";
  prefs.voice_profile = "robot_f2";
  prefs.personality_style = "balance";
  prefs.communication_style = "slang";
  models::VoxaProfile profile;
  profile.days_alive = 30;
  profile.growth_stage = "teen";
  profile.bond_level = 88;
  profile.mood = "playful";
  profile.hunger = 20;
  profile.energy = 35;
  profile.conversation_count = 240;
  const std::string message = "semangat ya Kiko, gue temenin nih";
  const std::vector<ChatMessage> history = {msg("user", "besok ada ujian, bantu rangkum materi ya"),
                                            msg("assistant", "Siap! Materi apa yang mau dirangkum?"),
                                            msg("user", message)};
  const std::vector<std::string> memories = {"Kebiasaan user: sering membahas belajar, materi, dan pemahaman konsep."};
  const std::vector<models::ChatAttachmentInput> attachments;
  // A "general" support intent at 16:30.
  ai::PromptContext context{prefs, profile, message, attachments, history, memories, std::nullopt, "general", 16, 30};
  EXPECT_EQ(ai::build_system_prompt(context), golden("prompt_id_1630.txt"));
}

TEST(SystemPrompt, PartOfDayAndLaterWordByHour) {
  struct Case {
    int hour;
    const char* en_part;
    const char* id_part;
    const char* en_later;
    const char* id_later;
  };
  // At the listed hours, English night runs to 3, morning 4 to 10, afternoon 11 to 16, evening 17
  // to 20, and night again from 21. Indonesian uses dini hari at 23 and 0 to 3, pagi, siang to 14,
  // sore 15 to 17, and malam 18 to 22. The later word moves on at 11 and 17 in English, and at 11
  // and 15 in Indonesian.
  const Case cases[] = {
      {0, "night", "dini hari", "this afternoon", "siang"}, {3, "night", "dini hari", "this afternoon", "siang"},
      {4, "morning", "pagi", "this afternoon", "siang"},    {10, "morning", "pagi", "this afternoon", "siang"},
      {11, "afternoon", "siang", "this evening", "sore"},   {14, "afternoon", "siang", "this evening", "sore"},
      {15, "afternoon", "sore", "this evening", "malam"},   {16, "afternoon", "sore", "this evening", "malam"},
      {17, "evening", "sore", "tonight", "malam"},          {18, "evening", "malam", "tonight", "malam"},
      {20, "evening", "malam", "tonight", "malam"},         {21, "night", "malam", "tonight", "malam"},
      {22, "night", "malam", "tonight", "malam"},           {23, "night", "dini hari", "tonight", "malam"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ai::part_of_day(c.hour, true), c.en_part) << c.hour;
    EXPECT_EQ(ai::part_of_day(c.hour, false), c.id_part) << c.hour;
    EXPECT_EQ(ai::later_word(c.hour, true), c.en_later) << c.hour;
    EXPECT_EQ(ai::later_word(c.hour, false), c.id_later) << c.hour;
  }
  // The rule quotes the part of day, the time as hour.minute, and the later word for that hour.
  EXPECT_EQ(ai::time_personalization_rule(23, 10, false),
            "Gunakan waktu lokal secara natural saat relevan (contoh: \"dini hari ini\", \"jam 23.10 ini\", \"nanti "
            "malam\"). Jangan memaksa menyebut waktu di setiap balasan.");
}

TEST(SystemPrompt, EmptyNameFallsBackWhilePreferredNameStaysAsStored) {
  models::AppConfig prefs;
  prefs.kesto_name = "";
  const models::VoxaProfile profile;
  const std::vector<ChatMessage> history;
  const std::vector<std::string> memories;
  const std::vector<models::ChatAttachmentInput> attachments;
  ai::PromptContext context{prefs, profile, "", attachments, history, memories, std::nullopt, std::nullopt, 12, 0};
  const std::string prompt = ai::build_system_prompt(context);
  // The opening line uses the fallback name, while the preferred-name line prints the stored
  // value, here empty.
  EXPECT_TRUE(prompt.starts_with("You are Tavizo, a living AI robot friend and desktop companion.\n"));
  EXPECT_NE(prompt.find("\nCompanion preferred name: .\n"), std::string::npos);
  // An unknown user, a missing self profile and an empty memory list each print a placeholder.
  EXPECT_NE(prompt.find("\nUser name: (unknown).\nUser self profile: (not provided).\n"), std::string::npos);
  EXPECT_NE(prompt.find("\nImportant memories:\n(none)\n"), std::string::npos);
  // The support-intent fallback appears in Indonesian here, although the opening line is English,
  // and it carries the fallback name.
  EXPECT_NE(prompt.find("mood Tavizo di pesan terakhir."), std::string::npos);
  EXPECT_NE(prompt.find("- If user asks you to dance or sing, respond playfully as Tavizo performing it"),
            std::string::npos);
  // The prompt ends on its last rule with no trailing newline.
  EXPECT_FALSE(prompt.ends_with("\n"));
  EXPECT_TRUE(prompt.ends_with("\n- If remember=false, memory must be empty string."));
}

}  // namespace
