#include "models/records_json.hpp"

#include <array>

namespace models {

using json::FieldReader;
using json::ObjectWriter;
using json::Value;

// ---------------------------------------------------------------- writing

void write_json(std::string& out, const AppConfig& c) {
  ObjectWriter w(out);
  w.string("language", c.language)
      .boolean("muted", c.muted)
      .boolean("sound_effects_enabled", c.sound_effects_enabled)
      .optional_string("user_name", c.user_name)
      .optional_string("user_about", c.user_about)
      .string("kesto_name", c.kesto_name)
      .string("voice_profile", c.voice_profile)
      .string("personality_style", c.personality_style)
      .string("communication_style", c.communication_style)
      .optional_string("mic_input_device_id", c.mic_input_device_id)
      .optional_string("speaker_output_device_id", c.speaker_output_device_id)
      .f64("output_volume", c.output_volume)
      .f64("speech_rate", c.speech_rate)
      .boolean("auto_start", c.auto_start)
      .boolean("onboarding_completed", c.onboarding_completed);
  w.close();
}

void write_json(std::string& out, const WindowSettings& s) {
  ObjectWriter w(out);
  w.i64("position_x", s.position_x)
      .i64("position_y", s.position_y)
      .u64("width", s.width)
      .u64("height", s.height)
      .boolean("always_on_top", s.always_on_top)
      .f64("scale", s.scale)
      .f64("opacity", s.opacity)
      .string("updated_at", s.updated_at);
  w.close();
}

void write_json(std::string& out, const ChatMessage& m) {
  ObjectWriter w(out);
  w.i64("id", m.id)
      .string("role", m.role)
      .string("content", m.content)
      .string("emotion", m.emotion)
      .string("created_at", m.created_at);
  w.close();
}

void write_json(std::string& out, const VoxaProfile& p) {
  ObjectWriter w(out);
  w.string("created_at", p.created_at)
      .u64("days_alive", p.days_alive)
      .u64("bond_level", p.bond_level)
      .u64("level", p.level)
      .u64("level_xp", p.level_xp)
      .u64("level_xp_required", p.level_xp_required)
      .u64("conversation_count", p.conversation_count)
      .u64("active_days", p.active_days)
      .string("last_seen_at", p.last_seen_at);
  std::string& list = w.key("milestone_data");
  list += '[';
  for (std::size_t i = 0; i < p.milestone_data.size(); ++i) {
    if (i) list += ',';
    json::write_string(list, p.milestone_data[i]);
  }
  list += ']';
  w.string("mood", p.mood)
      .u64("hunger", p.hunger)
      .u64("energy", p.energy)
      .string("growth_stage", p.growth_stage)
      .string("last_nudge_at", p.last_nudge_at)
      .string("activity_state", p.activity_state)
      .string("activity_until", p.activity_until)
      .string("feed_cooldown_until", p.feed_cooldown_until)
      .string("rest_cooldown_until", p.rest_cooldown_until)
      .boolean("wake_pending", p.wake_pending)
      .string("last_hunger_at", p.last_hunger_at)
      .string("last_energy_at", p.last_energy_at)
      .string("active_session_started_at", p.active_session_started_at)
      .string("last_level_decay_at", p.last_level_decay_at)
      .string("last_wellness_nudge_at", p.last_wellness_nudge_at);
  w.close();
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
  w.close();
}

void write_json(std::string& out, const ProactiveEventPayload& p) {
  ObjectWriter w(out);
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

using json::field;

constexpr bool kRequired = true;
constexpr bool kOptional = false;

}  // namespace

base::Result<AppConfig> read_app_config(const Value& value) {
  AppConfig c;
  c.user_name.reset();
  c.user_about.reset();
  c.mic_input_device_id.reset();
  c.speaker_output_device_id.reset();
  c.auto_start = false;
  const std::array fields = {
      field("language", kRequired, c.language, json::read_string),
      field("muted", kRequired, c.muted, json::read_bool),
      field("sound_effects_enabled", kRequired, c.sound_effects_enabled, json::read_bool),
      field("user_name", kOptional, c.user_name, json::read_optional_string),
      field("user_about", kOptional, c.user_about, json::read_optional_string),
      field("kesto_name", kRequired, c.kesto_name, json::read_string),
      field("voice_profile", kRequired, c.voice_profile, json::read_string),
      field("personality_style", kRequired, c.personality_style, json::read_string),
      field("communication_style", kRequired, c.communication_style, json::read_string),
      field("mic_input_device_id", kOptional, c.mic_input_device_id, json::read_optional_string),
      field("speaker_output_device_id", kOptional, c.speaker_output_device_id, json::read_optional_string),
      field("output_volume", kRequired, c.output_volume, json::read_f64),
      field("speech_rate", kRequired, c.speech_rate, json::read_f64),
      // A missing auto_start means false; null is still refused.
      field("auto_start", kOptional, c.auto_start, json::read_bool),
      field("onboarding_completed", kRequired, c.onboarding_completed, json::read_bool),
  };
  TRY(json::read_struct(value, "AppConfig", fields));
  return c;
}

base::Result<WindowSettings> read_window_settings(const Value& value) {
  WindowSettings s;
  const std::array fields = {
      field("position_x", kRequired, s.position_x, json::read_i32),
      field("position_y", kRequired, s.position_y, json::read_i32),
      field("width", kRequired, s.width, json::read_u32),
      field("height", kRequired, s.height, json::read_u32),
      field("always_on_top", kRequired, s.always_on_top, json::read_bool),
      field("scale", kRequired, s.scale, json::read_f64),
      field("opacity", kRequired, s.opacity, json::read_f64),
      field("updated_at", kRequired, s.updated_at, json::read_string),
  };
  TRY(json::read_struct(value, "WindowSettings", fields));
  return s;
}

base::Result<ChatMessage> read_chat_message(const Value& value) {
  ChatMessage m;
  const std::array fields = {
      field("id", kRequired, m.id, json::read_i64),
      field("role", kRequired, m.role, json::read_string),
      field("content", kRequired, m.content, json::read_string),
      field("emotion", kRequired, m.emotion, json::read_string),
      field("created_at", kRequired, m.created_at, json::read_string),
  };
  TRY(json::read_struct(value, "ChatMessage", fields));
  return m;
}

base::Result<VoxaProfile> read_voxa_profile(const Value& value) {
  VoxaProfile p;
  // Defaults of the four optional keys; the required ones are always read.
  p.level = 1;
  p.level_xp = 0;
  p.level_xp_required = 100;
  p.last_level_decay_at.clear();
  const std::array fields = {
      field("created_at", kRequired, p.created_at, json::read_string),
      field("days_alive", kRequired, p.days_alive, json::read_u32),
      field("bond_level", kRequired, p.bond_level, json::read_u32),
      field("level", kOptional, p.level, json::read_u32),
      field("level_xp", kOptional, p.level_xp, json::read_u32),
      field("level_xp_required", kOptional, p.level_xp_required, json::read_u32),
      field("conversation_count", kRequired, p.conversation_count, json::read_u32),
      field("active_days", kRequired, p.active_days, json::read_u32),
      field("last_seen_at", kRequired, p.last_seen_at, json::read_string),
      field("milestone_data", kRequired, p.milestone_data, json::read_string_list),
      field("mood", kRequired, p.mood, json::read_string),
      field("hunger", kRequired, p.hunger, json::read_u32),
      field("energy", kRequired, p.energy, json::read_u32),
      field("growth_stage", kRequired, p.growth_stage, json::read_string),
      field("last_nudge_at", kRequired, p.last_nudge_at, json::read_string),
      field("activity_state", kRequired, p.activity_state, json::read_string),
      field("activity_until", kRequired, p.activity_until, json::read_string),
      field("feed_cooldown_until", kRequired, p.feed_cooldown_until, json::read_string),
      field("rest_cooldown_until", kRequired, p.rest_cooldown_until, json::read_string),
      field("wake_pending", kRequired, p.wake_pending, json::read_bool),
      field("last_hunger_at", kRequired, p.last_hunger_at, json::read_string),
      field("last_energy_at", kRequired, p.last_energy_at, json::read_string),
      field("active_session_started_at", kRequired, p.active_session_started_at, json::read_string),
      field("last_level_decay_at", kOptional, p.last_level_decay_at, json::read_string),
      field("last_wellness_nudge_at", kRequired, p.last_wellness_nudge_at, json::read_string),
  };
  TRY(json::read_struct(value, "VoxaProfile", fields));
  return p;
}

}  // namespace models
