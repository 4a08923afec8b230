/*
 * Writes and reads the JSON forms of the backup's plain content and envelope by walking the field
 * lists declared with the records. On writing, each member goes to a write_member overload: texts
 * as JSON strings, model records through their own write_json, lists as bracketed, comma-separated
 * items. A second blob writer lets a callback write the message items straight into the output,
 * and its first error stops the writing. On reading, one field reader is built per member, chosen
 * by the member's type through reader_of, and json::read_struct runs them.
 */
#include "db/backup_forms.hpp"

#include <type_traits>
#include <utility>

namespace db {

namespace json = models::json;

namespace {

// ---------------------------------------------------------------- writing

void write_member(json::ObjectWriter& w, std::string_view key, const std::string& v) {
  w.string(key, v);
}

// A record of the models, or a list of them, in its own JSON form.
template <class Record>
void write_member(json::ObjectWriter& w, std::string_view key, const Record& record) {
  models::write_json(w.key(key), record);
}

// For a vector member this overload is more specialized than the one above, so lists take it.
template <class Record>
void write_member(json::ObjectWriter& w, std::string_view key, const std::vector<Record>& list) {
  std::string& out = w.key(key);
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    // A comma goes before every item but the first; an empty list gives "[]".
    if (i) out += ',';
    models::write_json(out, list[i]);
  }
  out += ']';
}

// ---------------------------------------------------------------- reading

template <class T, class F>
base::Result<std::vector<T>> read_list(const json::Value& value, F&& read_one) {
  const auto* items = value.array();
  // A value that is not an array is refused; reading then stops at the first item that fails.
  if (!items) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(items->size());
  for (const auto& item : *items) {
    auto one = TRY(read_one(item));
    out.push_back(std::move(one));
  }
  return out;
}

// The argument only picks the overload by the member's type; the two list readers wrap read_list
// with the item reader.
auto reader_of(const std::string&) {
  return json::read_string;
}
auto reader_of(const models::AppConfig&) {
  return models::read_app_config;
}
auto reader_of(const models::WindowSettings&) {
  return models::read_window_settings;
}
auto reader_of(const models::VoxaProfile&) {
  return models::read_voxa_profile;
}
auto reader_of(const std::vector<models::ChatMessage>&) {
  return [](const json::Value& v) { return read_list<models::ChatMessage>(v, models::read_chat_message); };
}
auto reader_of(const std::vector<BackupMemoryRow>&) {
  return [](const json::Value& v) { return read_list<BackupMemoryRow>(v, models::read_memory_row); };
}

}  // namespace

void write_json(std::string& out, const BackupBlob& blob) {
  json::ObjectWriter w(out);
  visit_fields(blob,
               [&w](std::string_view key, const auto& member, models::FieldUse) { write_member(w, key, member); });
  w.close();
}

base::Status write_json(std::string& out, const BackupBlob& blob,
                        const std::function<base::Status(std::string&)>& messages) {
  json::ObjectWriter w(out);
  base::Status written;
  visit_fields(blob, [&](std::string_view key, const auto& member, models::FieldUse) {
    // Once a field fails, the later fields are skipped, and TRY below returns before the object is
    // closed.
    if (!written) return;
    // Only the messages member has this type, so it alone is written by the callback.
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::vector<models::ChatMessage>>) {
      std::string& list = w.key(key);
      list += '[';
      written = messages(list);
      list += ']';
    } else {
      write_member(w, key, member);
    }
  });
  TRY(written);
  w.close();
  return {};
}

void write_json(std::string& out, const BackupEnvelope& envelope) {
  json::ObjectWriter w(out);
  visit_envelope_fields(envelope, [&w](std::string_view key, const std::string& value) { w.string(key, value); });
  w.close();
}

base::Result<BackupBlob> read_backup_blob(const json::Value& value) {
  BackupBlob blob;
  std::vector<json::FieldReader> fields;
  visit_fields(blob, [&fields](std::string_view key, auto& member, models::FieldUse use) {
    // The required flag comes from visit_fields, which marks every blob field required.
    fields.push_back(json::field(key, use == models::FieldUse::required, member, reader_of(member)));
  });
  TRY(json::read_struct(value, "BackupBlob", fields));
  return blob;
}

base::Result<BackupEnvelope> read_backup_envelope(const json::Value& value) {
  BackupEnvelope envelope;
  std::vector<json::FieldReader> fields;
  visit_envelope_fields(envelope, [&fields](std::string_view key, std::string& member) {
    // Every envelope key is required and read as a string.
    fields.push_back(json::field(key, true, member, json::read_string));
  });
  TRY(json::read_struct(value, "BackupEnvelope", fields));
  return envelope;
}

}  // namespace db
