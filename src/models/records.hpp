#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/profile.hpp"

namespace models {

// The user's preferences, from the settings row. Field order is the JSON key order.
struct AppConfig {
  std::string language = "id";
  bool muted = false;
  bool sound_effects_enabled = true;
  std::optional<std::string> user_name;
  std::optional<std::string> user_about;
  std::string kesto_name = "Tavizo";
  std::string voice_profile = "robot_f1";
  std::string personality_style = "balance";
  std::string communication_style = "casual";
  std::optional<std::string> mic_input_device_id;
  std::optional<std::string> speaker_output_device_id;
  double output_volume = 1.0;
  double speech_rate = 1.0;
  bool auto_start = false;
  bool onboarding_completed = false;

  // An independent deep copy (every field is a value, so a copy is deep).
  AppConfig clone() const { return *this; }
  bool operator==(const AppConfig&) const = default;
};

// Window placement and look, from the settings row. Logical pixels, so a
// stored placement means the same at every display scale.
struct WindowSettings {
  int32_t position_x = 80;
  int32_t position_y = 80;
  uint32_t width = 240;
  uint32_t height = 240;
  bool always_on_top = true;
  double scale = 1.0;
  double opacity = 1.0;
  std::string updated_at;

  bool operator==(const WindowSettings&) const = default;
};

// What the window-state command reports besides the placement. Memory only.
struct WindowSnapshotInput {
  bool always_on_top = true;
  double scale = 1.0;
  double opacity = 1.0;

  bool operator==(const WindowSnapshotInput&) const = default;
};

// One stored chat turn.
struct ChatMessage {
  int64_t id = 0;
  std::string role;  // "user" or "assistant"
  std::string content;
  std::string emotion;
  std::string created_at;

  bool operator==(const ChatMessage&) const = default;
};

// One remembered fact, a row of `memories` without its row id (a backup
// carries these; a restore assigns new ids).
struct MemoryRow {
  std::string memory_type;
  std::string content;
  double importance_score = 0.5;
  std::string created_at;
  std::string updated_at;

  bool operator==(const MemoryRow&) const = default;
};

// Command results, written only.
struct BootstrapPayload {
  WindowSettings settings;
  AppConfig config;
  VoxaProfile profile;
  std::vector<ChatMessage> recent_messages;  // oldest first
  bool onboarding_needed = false;
};

struct ChatReplyPayload {
  ChatMessage reply;
  VoxaProfile profile;
  bool remembered = false;
};

struct PetActionPayload {
  std::string action;  // "feed", "rest" or "play"
  ChatMessage event;
  VoxaProfile profile;
  // The action was declined (busy, a cooldown, the hour's plays, too tired);
  // the event's line says why, and the page celebrates nothing for it.
  bool refused = false;
};

struct ProactiveEventPayload {
  std::optional<ChatMessage> event;  // null when the companion says nothing
  VoxaProfile profile;
};

struct SpeechAudioPayload {
  std::string audio_base64;
  std::string mime_type;
};

struct TranscriptionPayload {
  std::string text;
};

}  // namespace models
