// The page's copy of the back end's value sets and limits,
// frontend/src/core/backendValues.ts, is written from the constants here: this
// test fails while the file says anything else. To rewrite the file after a
// change of a set or a limit: TAVIZO_UPDATE_GOLDENS=1 and run this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "models/limits.hpp"
#include "models/preferences.hpp"
#include "models/profile.hpp"

namespace {

template <class Set>
std::string value_set(std::string_view name, const Set& set) {
  std::string out = fmt::format("export const {} = [", name);
  for (std::size_t i = 0; i < set.size(); ++i) out += fmt::format("{}\"{}\"", i ? ", " : "", set[i]);
  return out + "] as const;\n";
}

std::string range(std::string_view name, models::Range r) {
  return fmt::format("export const {} = {{ low: {}, high: {} }} as const;\n", name, r.low, r.high);
}

std::string page_module() {
  std::string out =
      "// The back end's value sets and limits, for the page, the browser-mode engine\n"
      "// and the forms. Written by tests/models/page_values_test.cpp from the back\n"
      "// end's constants (TAVIZO_UPDATE_GOLDENS=1 rewrites it); not edited by hand.\n\n";
  out += value_set("LANGUAGES", models::kLanguages);
  out += value_set("VOICE_PROFILES", models::kVoiceProfiles);
  out += value_set("PERSONALITY_STYLES", models::kPersonalityStyles);
  out += value_set("COMMUNICATION_STYLES", models::kCommunicationStyles);
  out += value_set("ACTIVITY_STATES", models::kActivityStates);
  out += value_set("GROWTH_STAGES", models::kGrowthStages);
  out += "\n/** Characters kept of a trimmed name (the user's and the companion's). */\n";
  out += fmt::format("export const NAME_CHARS = {};\n", models::kNameChars);
  out += fmt::format("export const ABOUT_CHARS = {};\n", models::kAboutChars);
  out += fmt::format("export const DEVICE_ID_CHARS = {};\n", models::kDeviceIdChars);
  out += range("VOLUME_RANGE", models::kVolumeRange);
  out += range("SPEECH_RATE_RANGE", models::kSpeechRateRange);
  return out;
}

TEST(PageValues, ThePagesModuleSaysWhatTheBackEndsConstantsSay) {
  const std::string path = TAVIZO_PAGE_VALUES;
  const std::string written = page_module();
  if (std::getenv("TAVIZO_UPDATE_GOLDENS")) {
    std::ofstream(path, std::ios::binary) << written;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), written) << path << " is not what the back end's constants give";
}

}  // namespace
