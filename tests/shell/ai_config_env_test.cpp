#include "shell/ai_config_env.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace {

using shell_testing::map_env;

TEST(AiConfig, DefaultsWhenNothingIsSet) {
  const auto config = shell::ai_config_from_env(map_env({}));
  EXPECT_EQ(config.openai_api_key, std::nullopt);
  EXPECT_EQ(config.llm_model, "gpt-4.1-mini");
  EXPECT_EQ(config.image_model, "gpt-image-1");
  EXPECT_EQ(config.tts_provider, "openai");
  EXPECT_EQ(config.tts_model, "gpt-4o-mini-tts");
  EXPECT_EQ(config.tts_voice, std::nullopt);
  EXPECT_EQ(config.google_tts_api_key, std::nullopt);
  EXPECT_EQ(config.google_tts_voice, std::nullopt);
  EXPECT_EQ(config.stt_model, "whisper-1");
}

TEST(AiConfig, EveryChainInOrder) {
  // The last variable of each chain alone is read...
  const auto last_only = shell::ai_config_from_env(map_env({
      {"VOXA_OPENAI_API_KEY", "k3"},
      {"VOXA_LLM_MODEL", "m2"},
      {"VOXA_IMAGE_MODEL", "i2"},
      {"VOXA_TTS_PROVIDER", "p2"},
      {"VOXA_TTS_MODEL", "t2"},
      {"VOXA_TTS_VOICE", "v2"},
      {"VOXA_GOOGLE_TTS_API_KEY", "g3"},
      {"VOXA_GOOGLE_TTS_VOICE", "gv3"},
      {"VOXA_STT_MODEL", "s2"},
  }));
  EXPECT_EQ(last_only, (ai::AiConfig{"k3", "m2", "i2", "p2", "t2", "v2", "g3", "gv3", "s2"}));

  // ...and the first of each chain wins over the rest.
  const auto all = shell::ai_config_from_env(map_env({
      {"OPENAI_API_KEY", "k1"},          {"KESTO_OPENAI_API_KEY", "k2"}, {"VOXA_OPENAI_API_KEY", "k3"},
      {"KESTO_LLM_MODEL", "m1"},         {"VOXA_LLM_MODEL", "m2"},       {"KESTO_IMAGE_MODEL", "i1"},
      {"VOXA_IMAGE_MODEL", "i2"},        {"KESTO_TTS_PROVIDER", "p1"},   {"VOXA_TTS_PROVIDER", "p2"},
      {"KESTO_TTS_MODEL", "t1"},         {"VOXA_TTS_MODEL", "t2"},       {"KESTO_TTS_VOICE", "v1"},
      {"VOXA_TTS_VOICE", "v2"},          {"GOOGLE_TTS_API_KEY", "g1"},   {"KESTO_GOOGLE_TTS_API_KEY", "g2"},
      {"VOXA_GOOGLE_TTS_API_KEY", "g3"}, {"GOOGLE_TTS_VOICE", "gv1"},    {"KESTO_GOOGLE_TTS_VOICE", "gv2"},
      {"VOXA_GOOGLE_TTS_VOICE", "gv3"},  {"KESTO_STT_MODEL", "s1"},      {"VOXA_STT_MODEL", "s2"},
  }));
  EXPECT_EQ(all, (ai::AiConfig{"k1", "m1", "i1", "p1", "t1", "v1", "g1", "gv1", "s1"}));

  // The middle link of the three-variable chains.
  const auto middle = shell::ai_config_from_env(
      map_env({{"KESTO_OPENAI_API_KEY", "k2"}, {"KESTO_GOOGLE_TTS_API_KEY", "g2"}, {"KESTO_GOOGLE_TTS_VOICE", "gv2"}}));
  EXPECT_EQ(middle.openai_api_key, "k2");
  EXPECT_EQ(middle.google_tts_api_key, "g2");
  EXPECT_EQ(middle.google_tts_voice, "gv2");
}

TEST(AiConfig, TrimsSkipsBlankAndInvalidValues) {
  const auto config = shell::ai_config_from_env(map_env({
      {"OPENAI_API_KEY", " \t\n"},
      {"KESTO_OPENAI_API_KEY", "  sk-real  "},
      {"KESTO_TTS_PROVIDER", " Google "},
      {"KESTO_TTS_VOICE", "  en US  voice\u00A0"},
      {"KESTO_LLM_MODEL", "\u3000"},            // ideographic space only: unset
      {"VOXA_LLM_MODEL", "\u00A0gpt-x\u00A0"},  // non-breaking spaces trimmed
      {"KESTO_STT_MODEL", "bad\xFF"},           // not valid UTF-8: skipped
      {"VOXA_STT_MODEL", "whisper-2"},
      {"KESTO_IMAGE_MODEL", "Image-Model"},  // case kept everywhere but the provider
  }));
  EXPECT_EQ(config.openai_api_key, "sk-real");
  EXPECT_EQ(config.tts_provider, "google");
  EXPECT_EQ(config.tts_voice, "en US  voice");
  EXPECT_EQ(config.llm_model, "gpt-x");
  EXPECT_EQ(config.stt_model, "whisper-2");
  EXPECT_EQ(config.image_model, "Image-Model");
}

TEST(AiConfig, ProviderIsLowerCasedFully) {
  EXPECT_EQ(shell::ai_config_from_env(map_env({{"VOXA_TTS_PROVIDER", "\u00D6PENA\u0130"}})).tts_provider,
            "\u00F6penai\u0307");
  EXPECT_EQ(shell::ai_config_from_env(map_env({{"KESTO_TTS_PROVIDER", "Other"}})).tts_provider, "other");
}

TEST(AiConfig, NonEmpty) {
  EXPECT_EQ(shell::non_empty(std::nullopt), std::nullopt);
  EXPECT_EQ(shell::non_empty(std::string("")), std::nullopt);
  EXPECT_EQ(shell::non_empty(std::string(" \u2003 ")), std::nullopt);
  EXPECT_EQ(shell::non_empty(std::string(" a b ")), "a b");
}

}  // namespace
