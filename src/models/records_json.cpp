/*
 * Converts records to and from JSON by walking each record's field list from record_fields.hpp.
 * Writers pick a write_member overload per member type and append to one string through
 * ObjectWriter. Readers build one FieldReader per field, choosing a json::read_* function by
 * member type, and hand the list to json::read_struct. Payload writers are written out by hand and
 * nest record objects in the slot that w.key returns. A reader starts from a record that already
 * holds the values it keeps for keys that may be missing.
 */
#include "models/records_json.hpp"

#include <vector>

#include "models/record_fields.hpp"

namespace models {

using json::FieldReader;
using json::ObjectWriter;
using json::Value;

// ---------------------------------------------------------------- writing

namespace {

void write_member(ObjectWriter& w, std::string_view key, const std::string& v) {
  w.string(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, const std::optional<std::string>& v) {
  w.optional_string(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, bool v) {
  w.boolean(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, int32_t v) {
  // int32_t widens to the writer's signed 64-bit form; uint32_t below goes through u64.
  w.i64(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, int64_t v) {
  w.i64(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, uint32_t v) {
  w.u64(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, double v) {
  w.f64(key, v);
}
void write_member(ObjectWriter& w, std::string_view key, const std::vector<std::string>& list) {
  // w.key writes the key and returns the output string, so the array is appended in place as this
  // member's value.
  std::string& out = w.key(key);
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A comma precedes every element but the first; an empty list writes [].
    if (i) out += ',';
    json::write_string(out, list[i]);
  }
  out += ']';
}

// A record with a field list: every field in its order.
template <class Record>
void write_fields(std::string& out, const Record& record) {
  ObjectWriter w(out);
  // The FieldUse is ignored, so derived fields such as level_xp_required are written too.
  visit_fields(record, [&w](std::string_view key, const auto& member, FieldUse) { write_member(w, key, member); });
  w.close();
}

}  // namespace

void write_json(std::string& out, const AppConfig& value) {
  write_fields(out, value);
}
void write_json(std::string& out, const WindowSettings& value) {
  write_fields(out, value);
}
void write_json(std::string& out, const ChatMessage& value) {
  write_fields(out, value);
}
void write_json(std::string& out, const MemoryRow& value) {
  write_fields(out, value);
}
void write_json(std::string& out, const VoxaProfile& value) {
  write_fields(out, value);
}

void write_json(std::string& out, const BootstrapPayload& p) {
  ObjectWriter w(out);
  write_json(w.key("settings"), p.settings);
  write_json(w.key("config"), p.config);
  write_json(w.key("profile"), p.profile);
  std::string& list = w.key("recent_messages");
  list += '[';
  for (std::size_t i = 0; i < p.recent_messages.size(); ++i) {
    if (i) list += ',';
    write_json(list, p.recent_messages[i]);
  }
  list += ']';
  w.boolean("onboarding_needed", p.onboarding_needed);
  w.close();
}

void write_json(std::string& out, const ChatReplyPayload& p) {
  ObjectWriter w(out);
  write_json(w.key("reply"), p.reply);
  write_json(w.key("profile"), p.profile);
  w.boolean("remembered", p.remembered);
  w.close();
}

void write_json(std::string& out, const PetActionPayload& p) {
  ObjectWriter w(out);
  w.string("action", p.action);
  write_json(w.key("event"), p.event);
  write_json(w.key("profile"), p.profile);
  w.boolean("refused", p.refused);
  w.close();
}

void write_json(std::string& out, const ProactiveEventPayload& p) {
  ObjectWriter w(out);
  // An absent event is written as an explicit null rather than left out, so the object always
  // carries both keys.
  if (p.event) {
    write_json(w.key("event"), *p.event);
  } else {
    w.null("event");
  }
  write_json(w.key("profile"), p.profile);
  w.close();
}

void write_json(std::string& out, const SpeechAudioPayload& p) {
  ObjectWriter w(out);
  w.string("audio_base64", p.audio_base64).string("mime_type", p.mime_type);
  w.close();
}

void write_json(std::string& out, const TranscriptionPayload& p) {
  ObjectWriter w(out);
  w.string("text", p.text);
  w.close();
}

// ---------------------------------------------------------------- reading

namespace {

// Each overload returns the json:: reader for its member's type; the argument serves only to
// select the overload.
auto reader_of(const std::string&) {
  return json::read_string;
}
auto reader_of(const std::optional<std::string>&) {
  return json::read_optional_string;
}
auto reader_of(bool) {
  return json::read_bool;
}
auto reader_of(int32_t) {
  return json::read_i32;
}
auto reader_of(int64_t) {
  return json::read_i64;
}
auto reader_of(uint32_t) {
  return json::read_u32;
}
auto reader_of(double) {
  return json::read_f64;
}
auto reader_of(const std::vector<std::string>&) {
  return json::read_string_list;
}

// Reads the fields of `record` named `name` over what it already holds (the
// defaults of the fields a reader may miss).
template <class Record>
base::Result<Record> read_fields(const Value& value, std::string_view name, Record record) {
  std::vector<FieldReader> fields;
  visit_fields(record, [&fields](std::string_view key, auto& member, FieldUse use) {
    // Only required fields make a missing key an error; optional, derived and later fields keep
    // whatever the record already holds.
    fields.push_back(json::field(key, use == FieldUse::required, member, reader_of(member)));
  });
  // When read_struct fails, its error is returned instead of the record.
  TRY(json::read_struct(value, name, fields));
  return record;
}

}  // namespace

base::Result<AppConfig> read_app_config(const Value& value) {
  AppConfig c;
  // Reset so that a missing optional key reads as absent and a missing auto_start as false,
  // whatever the member defaults are.
  c.user_name.reset();
  c.user_about.reset();
  c.mic_input_device_id.reset();
  c.speaker_output_device_id.reset();
  c.auto_start = false;
  return read_fields(value, "AppConfig", std::move(c));
}

base::Result<WindowSettings> read_window_settings(const Value& value) {
  // Every field of WindowSettings, ChatMessage and MemoryRow is required, so their defaults never
  // survive a successful read.
  return read_fields(value, "WindowSettings", WindowSettings{});
}

base::Result<ChatMessage> read_chat_message(const Value& value) {
  return read_fields(value, "ChatMessage", ChatMessage{});
}

base::Result<MemoryRow> read_memory_row(const Value& value) {
  return read_fields(value, "BackupMemoryRow", MemoryRow{});
}

base::Result<VoxaProfile> read_voxa_profile(const Value& value) {
  VoxaProfile p;
  // Defaults of the four optional keys; the required ones are always read.
  p.level = 1;
  p.level_xp = 0;
  // level_xp_required is marked derived, so it is read when present and otherwise stays 100.
  p.level_xp_required = 100;
  p.last_level_decay_at.clear();
  return read_fields(value, "VoxaProfile", std::move(p));
}

}  // namespace models
