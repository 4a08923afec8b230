/*
 * Tests the record codecs. models::to_json writes each record as a compact object with every key
 * in a fixed order. The read_* functions take either that object or an array holding the fields in
 * the same order. Object reading takes keys in any order and skips unknown ones, but refuses
 * duplicates, missing required keys and wrong kinds with the json readers' error texts. Array
 * reading needs exactly the field count and gives different texts for too short and too long. The
 * shared sample profile is the fixture for the profile and payload checks.
 */
#include "models/records_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/sample_records.hpp"

namespace {

using testing_support::sample_profile;

namespace json = models::json;
using models::AppConfig;
using models::ChatMessage;
using models::VoxaProfile;
using models::WindowSettings;

// A parse failure becomes a test failure, and a default Value is returned so the calling check
// still runs and fails on its own.
json::Value doc(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text << ": " << (v ? "" : v.error());
  return v ? std::move(*v) : json::Value();
}

// Gives "<ok>" for a success, so an unexpected success shows in the failure message and is not
// mistaken for an error text.
template <class T>
std::string error_of(const base::Result<T>& r) {
  return r ? std::string("<ok>") : r.error().text;
}

// The default AppConfig as the writer must give it: 15 keys, each empty optional as null and the
// floats with .0. The array form below uses the same order.
const char* kConfigJson =
    R"({"language":"id","muted":false,"sound_effects_enabled":true,"user_name":null,"user_about":null,)"
    R"("kesto_name":"Tavizo","voice_profile":"robot_f1","personality_style":"balance","communication_style":"casual",)"
    R"("mic_input_device_id":null,"speaker_output_device_id":null,"output_volume":1.0,"speech_rate":1.0,)"
    R"("auto_start":false,"onboarding_completed":false})";

// The shared sample profile as the writer must give it.
const char* kProfileJson =
    R"({"created_at":"2026-01-01T00:00:00+00:00","days_alive":3,"bond_level":42,"level":2,"level_xp":17,)"
    R"("level_xp_required":148,"conversation_count":9,"active_days":2,"last_seen_at":"2026-01-03T10:00:00.5+00:00",)"
    R"("milestone_data":["alive_1d","celebrated_alive_7d"],"mood":"happy","hunger":70,"energy":60,)"
    R"("growth_stage":"newborn","last_nudge_at":"2026-01-03T09:00:00+00:00","activity_state":"feeding",)"
    R"("activity_until":"2026-01-03T10:01:00+00:00","feed_cooldown_until":"","rest_cooldown_until":"",)"
    R"("wake_pending":true,"last_hunger_at":"a","last_energy_at":"b","active_session_started_at":"c",)"
    R"("last_level_decay_at":"d","last_wellness_nudge_at":"e"})";

// ---------------------------------------------------------------- AppConfig

TEST(AppConfigJson, WritesEveryKeyInOrderWithNulls) {
  // A default record must give kConfigJson exactly. The quotes in user_name are escaped, and 0.35
  // and 2.4 keep their shortest forms.
  EXPECT_EQ(models::to_json(AppConfig{}), kConfigJson);
  AppConfig c;
  c.user_name = "Dewi \"D\"";
  c.output_volume = 0.35;
  c.speech_rate = 2.4;
  const std::string out = models::to_json(c);
  EXPECT_NE(out.find(R"("sound_effects_enabled":true,"user_name":"Dewi \"D\"","user_about":null,)"), std::string::npos);
  EXPECT_NE(out.find(R"("output_volume":0.35,"speech_rate":2.4,)"), std::string::npos);
}

// Writing and reading back must give an equal record, four-byte UTF-8 included. clone() must copy
// the optional text, since appending to the copy leaves the original unchanged.
TEST(AppConfigJson, RoundTripsAndClones) {
  AppConfig c;
  c.language = "en";
  c.user_about = "likes \U0001F600";
  c.mic_input_device_id = "mic/1";
  c.auto_start = true;
  c.onboarding_completed = true;
  c.output_volume = 0.7;
  auto back = models::read_app_config(doc(models::to_json(c)));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, c);
  AppConfig copy = c.clone();
  copy.user_about->append("!");
  EXPECT_EQ(*c.user_about, "likes \U0001F600");
}

TEST(AppConfigJson, ReadingRules) {
  // Missing auto_start is false, missing optional texts are absent; keys in any order; extra keys skipped.
  auto v = doc(R"({"onboarding_completed":true,"speech_rate":1,"output_volume":0,"communication_style":"slang",)"
               R"("personality_style":"work","voice_profile":"robot_m1","kesto_name":"Mochi","extra":{"x":[1]},)"
               R"("sound_effects_enabled":false,"muted":true,"language":"EN","user_name":null})");
  auto c = models::read_app_config(v);
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->auto_start);
  EXPECT_EQ(c->user_name, std::nullopt);
  EXPECT_EQ(c->user_about, std::nullopt);
  EXPECT_EQ(c->language, "EN");  // no normalising here
  // The integer 1 reads as 1.0, because read_f64 takes integers.
  EXPECT_EQ(c->speech_rate, 1.0);
  EXPECT_TRUE(c->onboarding_completed);

  // auto_start may be left out but not set to null: a present null is refused. 18 is the length of
  // the replaced "auto_start":false text.
  std::string with_null_auto = kConfigJson;
  with_null_auto.replace(with_null_auto.find("\"auto_start\":false"), 18, "\"auto_start\":null");
  EXPECT_EQ(error_of(models::read_app_config(doc(with_null_auto))), "invalid type: null, expected a boolean");

  // When several keys are missing, the first one in field order is named; the profile test below
  // shows this with created_at.
  EXPECT_EQ(error_of(models::read_app_config(doc(R"({"muted":false})"))), "missing field `language`");
  // A repeated key is refused even though the parser keeps duplicates.
  EXPECT_EQ(error_of(models::read_app_config(doc(R"({"language":"id","language":"en"})"))),
            "duplicate field `language`");
  EXPECT_EQ(error_of(models::read_app_config(doc(R"({"language":1})"))),
            "invalid type: integer `1`, expected a string");
  // A document that is neither an object nor an array gets an error naming what was found and the
  // struct that was expected.
  EXPECT_EQ(error_of(models::read_app_config(doc(R"("config")"))),
            "invalid type: string \"config\", expected struct AppConfig");
}

// In array form the 15 fields are positional, in the writer's key order. A 14-element array gives
// a length error with the expected count, a 16-element one gives the "fewer elements" text, and a
// wrong kind in a slot gives the plain reader error.
TEST(AppConfigJson, ArrayForm) {
  const std::string full =
      R"(["en",true,false,null,"about","Tavizo","robot_f1","balance","casual",null,null,0.5,1.25,true,true])";
  auto c = models::read_app_config(doc(full));
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->user_about, "about");
  EXPECT_EQ(c->speech_rate, 1.25);
  EXPECT_TRUE(c->auto_start);
  const std::string short_one =
      R"(["en",true,false,null,"about","Tavizo","robot_f1","balance","casual",null,null,0.5,1.25,true])";
  EXPECT_EQ(error_of(models::read_app_config(doc(short_one))),
            "invalid length 14, expected struct AppConfig with 15 elements");
  // Drops the closing bracket and appends a 16th element.
  const std::string long_one = full.substr(0, full.size() - 1) + ",1]";
  EXPECT_EQ(error_of(models::read_app_config(doc(long_one))), "invalid length 16, expected fewer elements in array");
  EXPECT_EQ(error_of(models::read_app_config(doc("[1]"))), "invalid type: integer `1`, expected a string");
}

// ---------------------------------------------------------------- WindowSettings

TEST(WindowSettingsJson, WriteReadAndRangeRules) {
  // Only position_x and updated_at are changed. The other values in the expected text are the
  // defaults.
  WindowSettings s;
  s.position_x = -20;
  s.updated_at = "2026-01-01T00:00:00+00:00";
  const std::string text = models::to_json(s);
  EXPECT_EQ(text, R"({"position_x":-20,"position_y":80,"width":240,"height":240,"always_on_top":true,"scale":1.0,)"
                  R"("opacity":1.0,"updated_at":"2026-01-01T00:00:00+00:00"})");
  auto back = models::read_window_settings(doc(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  // start skips the key's two quotes and the colon (key.size() + 3; for "width", at + 8). The
  // value ends at the next comma or brace, which holds for the scalar values used here.
  const auto with = [&](const std::string& key, const std::string& value) {
    std::string t = text;
    const auto at = t.find("\"" + key + "\":");
    const auto start = at + key.size() + 3;
    const auto end = t.find_first_of(",}", start);
    t.replace(start, end - start, value);
    return t;
  };
  EXPECT_EQ(error_of(models::read_window_settings(doc(with("width", "-5")))),
            "invalid value: integer `-5`, expected u32");
  EXPECT_EQ(error_of(models::read_window_settings(doc(with("width", "240.5")))),
            "invalid type: floating point `240.5`, expected u32");
  // position_y reads as i32, so 2147483648, one past the int32_t maximum, is refused. width reads
  // as u32, so it refuses negatives and fractions.
  EXPECT_EQ(error_of(models::read_window_settings(doc(with("position_y", "2147483648")))),
            "invalid value: integer `2147483648`, expected i32");
  // The integer 1 is taken for the float field scale.
  auto scale = models::read_window_settings(doc(with("scale", "1")));
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->scale, 1.0);
  // An unknown key is skipped whatever it nests.
  auto extra = models::read_window_settings(doc(text.substr(0, text.size() - 1) + R"(,"x":{"deep":[1,{"a":null}]}})"));
  EXPECT_TRUE(extra) << error_of(extra);
  // WindowSettings has 8 fields, so an array of 7 is too short.
  EXPECT_EQ(error_of(models::read_window_settings(doc("[1,2,3,4,true,1,1]"))),
            "invalid length 7, expected struct WindowSettings with 8 elements");
}

// ---------------------------------------------------------------- ChatMessage

TEST(ChatMessageJson, WriteEscapesAndReadRules) {
  // The fields are given as id, role, content, emotion and created_at. Newline, tab and 0x01 in
  // the content are escaped, while the slash and é are written as they are.
  ChatMessage m{7, "assistant", "line\nand\ttab \x01 / caf\u00e9", "happy", "2026-01-01T00:00:00+00:00"};
  const std::string text = models::to_json(m);
  EXPECT_EQ(text, R"({"id":7,"role":"assistant","content":"line\nand\ttab \u0001 / café","emotion":"happy",)"
                  R"("created_at":"2026-01-01T00:00:00+00:00"})");
  auto back = models::read_chat_message(doc(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);

  // id reads as i64, so even a whole float such as 7.0 is refused.
  EXPECT_EQ(error_of(models::read_chat_message(
                doc(R"({"id":7.0,"role":"user","content":"c","emotion":"idle","created_at":"t"})"))),
            "invalid type: floating point `7.0`, expected i64");
  EXPECT_EQ(error_of(models::read_chat_message(
                doc(R"({"id":7,"role":"user","role":"assistant","content":"c","emotion":"idle","created_at":"t"})"))),
            "duplicate field `role`");
  EXPECT_EQ(error_of(models::read_chat_message(doc(R"({"id":7,"role":"user","content":"c","emotion":"idle"})"))),
            "missing field `created_at`");
  // The array form takes the five fields by position, and a negative id is a valid i64.
  auto arr = models::read_chat_message(doc(R"([-3,"user","c","idle","t"])"));
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->id, -3);
  EXPECT_EQ(error_of(models::read_chat_message(doc(R"([1,"user","c","idle"])"))),
            "invalid length 4, expected struct ChatMessage with 5 elements");
}

// ---------------------------------------------------------------- payloads

TEST(PayloadJson, KeysInOrderAndNestedRecords) {
  // The nested records are written exactly as their own to_json gives them, so the expected text
  // is built from those pieces. An empty message list is written as [].
  models::BootstrapPayload b;
  b.settings.updated_at = "u";
  b.profile = sample_profile();
  b.onboarding_needed = true;
  const std::string boot = models::to_json(b);
  EXPECT_EQ(boot, std::string(R"({"settings":)") + models::to_json(b.settings) + R"(,"config":)" + kConfigJson +
                      R"(,"profile":)" + kProfileJson + R"(,"recent_messages":[],"onboarding_needed":true})");
  // The messages are written as comma-separated objects with no spaces.
  b.recent_messages = {ChatMessage{1, "user", "a", "thinking", "t1"}, ChatMessage{2, "assistant", "b", "happy", "t2"}};
  EXPECT_NE(models::to_json(b).find(R"("recent_messages":[{"id":1,)"), std::string::npos);
  EXPECT_NE(models::to_json(b).find(R"("created_at":"t1"},{"id":2,)"), std::string::npos);

  // An empty event is written as null ahead of the profile.
  models::ProactiveEventPayload quiet;
  quiet.profile = sample_profile();
  EXPECT_EQ(models::to_json(quiet), std::string(R"({"event":null,"profile":)") + kProfileJson + "}");
  quiet.event = ChatMessage{5, "assistant", "hi", "calm", "t"};
  EXPECT_EQ(models::to_json(quiet).substr(0, 30), R"({"event":{"id":5,"role":"assis)");

  // refused is not given in pet, so it starts false until it is set below.
  models::ChatReplyPayload reply{ChatMessage{3, "assistant", "ok", "happy", "t"}, sample_profile(), true};
  EXPECT_EQ(models::to_json(reply), std::string(R"({"reply":{"id":3,"role":"assistant","content":"ok",)") +
                                        R"("emotion":"happy","created_at":"t"},"profile":)" + kProfileJson +
                                        R"(,"remembered":true})");
  models::PetActionPayload pet{"feed", ChatMessage{4, "assistant", "nom", "happy", "t"}, sample_profile()};
  EXPECT_EQ(models::to_json(pet).substr(0, 27), R"({"action":"feed","event":{")");
  EXPECT_TRUE(models::to_json(pet).ends_with(R"(,"refused":false})"));
  pet.refused = true;
  EXPECT_TRUE(models::to_json(pet).ends_with(R"(,"refused":true})"));
  EXPECT_EQ(models::to_json(models::SpeechAudioPayload{"QUJD", "audio/mpeg"}),
            R"({"audio_base64":"QUJD","mime_type":"audio/mpeg"})");
  EXPECT_EQ(models::to_json(models::TranscriptionPayload{"halo"}), R"({"text":"halo"})");
}

// ---------------------------------------------------------------- VoxaProfile

TEST(ProfileJson, WritesAll25KeysAndRoundTrips) {
  // All 25 keys are written, the empty cooldown texts as "", and reading the text back gives an
  // equal profile. An empty milestone list is written as [] and reads back empty.
  EXPECT_EQ(models::to_json(sample_profile()), kProfileJson);
  auto back = models::read_voxa_profile(doc(kProfileJson));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, sample_profile());
  VoxaProfile empty_list = sample_profile();
  empty_list.milestone_data.clear();
  const std::string text = models::to_json(empty_list);
  EXPECT_NE(text.find(R"("milestone_data":[],)"), std::string::npos);
  auto again = models::read_voxa_profile(doc(text));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->milestone_data.empty());
}

// Removes the named keys from the parsed member list and dumps the rest, so the remaining keys
// keep the writer's order.
std::string profile_without(std::initializer_list<std::string> keys) {
  auto v = doc(kProfileJson);
  auto& members = std::get<json::Value::Object>(v.data);
  std::erase_if(members,
                [&](const json::Member& m) { return std::find(keys.begin(), keys.end(), m.key) != keys.end(); });
  return json::dump(v);
}

// Every member with that key gets the parsed value. A key that is not present leaves the text
// unchanged.
std::string profile_with(const std::string& key, const std::string& value) {
  auto v = doc(kProfileJson);
  for (auto& m : std::get<json::Value::Object>(v.data)) {
    if (m.key == key) m.value = doc(value);
  }
  return json::dump(v);
}

// The four left-out keys may be missing and take 1, 0, 100 and empty text. mood and created_at are
// required, and with both missing, created_at, the first in field order, is named.
TEST(ProfileJson, OptionalKeysTakeTheirReadDefaults) {
  auto p = models::read_voxa_profile(
      doc(profile_without({"level", "level_xp", "level_xp_required", "last_level_decay_at"})));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->level, 1u);
  EXPECT_EQ(p->level_xp, 0u);
  EXPECT_EQ(p->level_xp_required, 100u);
  EXPECT_EQ(p->last_level_decay_at, "");
  EXPECT_EQ(error_of(models::read_voxa_profile(doc(profile_without({"mood"})))), "missing field `mood`");
  EXPECT_EQ(error_of(models::read_voxa_profile(doc(profile_without({"mood", "created_at"})))),
            "missing field `created_at`");
}

// 1e2 parses as the float 100.0, so the u32 field refuses it and the error shows it in float form.
TEST(ProfileJson, TypeAndRangeRules) {
  struct Case {
    const char *key, *value, *error;
  } cases[] = {
      {"wake_pending", "1", "invalid type: integer `1`, expected a boolean"},
      {"hunger", "-1", "invalid value: integer `-1`, expected u32"},
      {"hunger", "50.5", "invalid type: floating point `50.5`, expected u32"},
      {"hunger", "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"mood", "null", "invalid type: null, expected a string"},
      {"milestone_data", "\"alive_1d\"", "invalid type: string \"alive_1d\", expected a sequence"},
      {"milestone_data", "[\"a\",3]", "invalid type: integer `3`, expected a string"},
      {"level", "1e2", "invalid type: floating point `100.0`, expected u32"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(models::read_voxa_profile(doc(profile_with(c.key, c.value)))), c.error) << c.key;
  }
  auto big = models::read_voxa_profile(doc(profile_with("hunger", "250")));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->hunger, 250u);  // no clamping when reading
  // An unknown key placed first is skipped. A bond_level placed before the real one still counts
  // as a duplicate.
  auto extra = models::read_voxa_profile(doc(std::string(kProfileJson).insert(1, R"("unknown":{"a":[1,2]},)")));
  EXPECT_TRUE(extra) << error_of(extra);
  EXPECT_EQ(error_of(models::read_voxa_profile(doc(std::string(kProfileJson).insert(1, R"("bond_level":1,)")))),
            "duplicate field `bond_level`");
  EXPECT_EQ(error_of(models::read_voxa_profile(doc("true"))),
            "invalid type: boolean `true`, expected struct VoxaProfile");
}

// An array built from the object's values in order reads back to the sample. 24 values are too
// short and 26 too long, and each gives its own length text.
TEST(ProfileJson, ArrayFormNeedsAll25) {
  auto v = doc(kProfileJson);
  json::Value::Array values;
  for (const auto& m : std::get<json::Value::Object>(v.data)) values.push_back(m.value);
  auto p = models::read_voxa_profile(json::Value(values));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(*p, sample_profile());
  values.pop_back();
  EXPECT_EQ(error_of(models::read_voxa_profile(json::Value(values))),
            "invalid length 24, expected struct VoxaProfile with 25 elements");
  values.push_back("e");
  values.push_back("f");
  EXPECT_EQ(error_of(models::read_voxa_profile(json::Value(values))),
            "invalid length 26, expected fewer elements in array");
}

}  // namespace
