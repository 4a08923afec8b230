// The page's copy of the back end's value sets, limits and configuration record,
// frontend/src/core/backendValues.ts, is written from the constants and the
// configuration's field list here: this
// test fails while the file says anything else. To rewrite the file after a
// change of a set or a limit: TAVIZO_UPDATE_GOLDENS=1 and run this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "models/limits.hpp"
#include "models/record_fields.hpp"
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

// The page's name for a field's kind of value, its TypeScript type and a value's literal.
struct FieldForm {
  std::string_view kind, type;
  std::string literal;
};
FieldForm form_of(bool v) {
  return {"flag", "boolean", v ? "true" : "false"};
}
FieldForm form_of(double v) {
  return {"number", "number", fmt::format("{}", v)};
}
FieldForm form_of(const std::string& v) {
  return {"text", "string", nlohmann::json(v).dump()};
}
FieldForm form_of(const std::optional<std::string>& v) {
  return {"optional_text", "string | null", v ? nlohmann::json(*v).dump() : "null"};
}

// The configuration's record type, its field list and its defaults, from the
// back end's field list and a default record.
std::string config_module() {
  std::string type, fields, defaults;
  const models::AppConfig config;
  models::visit_fields(config, [&](std::string_view key, const auto& member, models::FieldUse) {
    const FieldForm f = form_of(member);
    type += fmt::format("  {}: {};\n", key, f.type);
    fields += fmt::format("  [\"{}\", \"{}\"],\n", key, f.kind);
    defaults += fmt::format("  {}: {},\n", key, f.literal);
  });
  return "\n/** The user's preferences, as the commands return them. */\nexport interface AppConfig {\n" + type +
         "}\n\n/** Each field of the configuration with its kind of value, in the back end's order. */\n"
         "export const CONFIG_FIELDS = [\n" +
         fields +
         "] as const;\n\n/** A new store's configuration. */\nexport const CONFIG_DEFAULTS: Readonly<AppConfig> = {\n" +
         defaults + "};\n";
}

std::string page_module() {
  std::string out =
      "// The back end's value sets, limits and configuration record, for the page,\n"
      "// the browser-mode engine and the forms. Written by\n"
      "// tests/models/page_values_test.cpp from the back end's constants and field\n"
      "// lists (TAVIZO_UPDATE_GOLDENS=1 rewrites it); not edited by hand.\n\n";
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
  out += config_module();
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
