#pragma once

// JSON form of the records exchanged with the user interface and kept in backups.

#include <string>

#include "models/json.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"
#include "base/result.hpp"

namespace models {

// Writers: append the compact JSON object to `out` (keys in field order,
// absent optionals as null). They cannot fail.
void write_json(std::string& out, const AppConfig& value);
void write_json(std::string& out, const WindowSettings& value);
void write_json(std::string& out, const ChatMessage& value);
void write_json(std::string& out, const MemoryRow& value);
void write_json(std::string& out, const VoxaProfile& value);
void write_json(std::string& out, const BootstrapPayload& value);
void write_json(std::string& out, const ChatReplyPayload& value);
void write_json(std::string& out, const PetActionPayload& value);
void write_json(std::string& out, const ProactiveEventPayload& value);
void write_json(std::string& out, const SpeechAudioPayload& value);
void write_json(std::string& out, const TranscriptionPayload& value);

template <class T>
std::string to_json(const T& value) {
  std::string out;
  write_json(out, value);
  return out;
}

// Readers (object in any key order, or array in field order; duplicate,
// missing, type and range errors as texts). They neither sanitise nor normalise.
base::Result<AppConfig> read_app_config(const json::Value& value);
base::Result<WindowSettings> read_window_settings(const json::Value& value);
base::Result<ChatMessage> read_chat_message(const json::Value& value);
base::Result<MemoryRow> read_memory_row(const json::Value& value);
// Missing level -> 1, level_xp -> 0, level_xp_required -> 100, last_level_decay_at -> "".
base::Result<VoxaProfile> read_voxa_profile(const json::Value& value);

}  // namespace models
