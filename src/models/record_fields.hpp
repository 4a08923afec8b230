#pragma once

// Each record's fields, once, in their written order. The JSON writer and
// reader (and the store's column lists where the columns are the fields) walk
// these lists, so a new field is added in one place.
//
// `visit_fields(record, f)` calls `f(key, member, use)` for every field;
// `record` may be const (writing) or not (reading).

#include <concepts>
#include <type_traits>

#include "models/profile.hpp"
#include "models/records.hpp"

namespace models {

enum class FieldUse {
  required,  // a reader refuses a record without it
  optional,  // a reader keeps the record's value when it is missing
  derived,   // written and read, but not a stored column
  // Added after the first release: a reader of the record or of the commands'
  // arguments keeps the record's value when it is missing, so older backups
  // and callers that do not know it yet still read.
  later,
};

template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// Also the settings row's preference columns and the preference commands'
// arguments (camelCase). A new preference is a member of AppConfig and a line
// here marked `later`; the store adds its column, the page's record, defaults
// and bridge follow from frontend/src/core/backendValues.ts, which the page
// values test writes; `make goldens` writes it and the arguments and payload
// goldens again.
template <RecordOf<AppConfig> R, class F>
void visit_fields(R& c, F&& f) {
  constexpr auto req = FieldUse::required;
  constexpr auto opt = FieldUse::optional;
  f("language", c.language, req);
  f("muted", c.muted, req);
  f("sound_effects_enabled", c.sound_effects_enabled, req);
  f("user_name", c.user_name, opt);
  f("user_about", c.user_about, opt);
  f("kesto_name", c.kesto_name, req);
  f("voice_profile", c.voice_profile, req);
  f("personality_style", c.personality_style, req);
  f("communication_style", c.communication_style, req);
  f("mic_input_device_id", c.mic_input_device_id, opt);
  f("speaker_output_device_id", c.speaker_output_device_id, opt);
  f("output_volume", c.output_volume, req);
  f("speech_rate", c.speech_rate, req);
  // A missing auto_start means false; null is still refused.
  f("auto_start", c.auto_start, opt);
  f("onboarding_completed", c.onboarding_completed, req);
}

// Also the settings row's placement columns, in this order.
template <RecordOf<WindowSettings> R, class F>
void visit_fields(R& s, F&& f) {
  constexpr auto req = FieldUse::required;
  f("position_x", s.position_x, req);
  f("position_y", s.position_y, req);
  f("width", s.width, req);
  f("height", s.height, req);
  f("always_on_top", s.always_on_top, req);
  f("scale", s.scale, req);
  f("opacity", s.opacity, req);
  f("updated_at", s.updated_at, req);
}

// Also the messages table's columns, in this order.
template <RecordOf<ChatMessage> R, class F>
void visit_fields(R& m, F&& f) {
  constexpr auto req = FieldUse::required;
  f("id", m.id, req);
  f("role", m.role, req);
  f("content", m.content, req);
  f("emotion", m.emotion, req);
  f("created_at", m.created_at, req);
}

// Also the memories table's columns (but for the row id), in this order.
template <RecordOf<MemoryRow> R, class F>
void visit_fields(R& m, F&& f) {
  constexpr auto req = FieldUse::required;
  f("memory_type", m.memory_type, req);
  f("content", m.content, req);
  f("importance_score", m.importance_score, req);
  f("created_at", m.created_at, req);
  f("updated_at", m.updated_at, req);
}

// Also the profile row's columns, in this order, but for the derived one.
template <RecordOf<VoxaProfile> R, class F>
void visit_fields(R& p, F&& f) {
  constexpr auto req = FieldUse::required;
  constexpr auto opt = FieldUse::optional;
  f("created_at", p.created_at, req);
  f("days_alive", p.days_alive, req);
  f("bond_level", p.bond_level, req);
  f("level", p.level, opt);
  f("level_xp", p.level_xp, opt);
  f("level_xp_required", p.level_xp_required, FieldUse::derived);
  f("conversation_count", p.conversation_count, req);
  f("active_days", p.active_days, req);
  f("last_seen_at", p.last_seen_at, req);
  f("milestone_data", p.milestone_data, req);
  f("mood", p.mood, req);
  f("hunger", p.hunger, req);
  f("energy", p.energy, req);
  f("growth_stage", p.growth_stage, req);
  f("last_nudge_at", p.last_nudge_at, req);
  f("activity_state", p.activity_state, req);
  f("activity_until", p.activity_until, req);
  f("feed_cooldown_until", p.feed_cooldown_until, req);
  f("rest_cooldown_until", p.rest_cooldown_until, req);
  f("wake_pending", p.wake_pending, req);
  f("last_hunger_at", p.last_hunger_at, req);
  f("last_energy_at", p.last_energy_at, req);
  f("active_session_started_at", p.active_session_started_at, req);
  f("last_level_decay_at", p.last_level_decay_at, opt);
  f("last_wellness_nudge_at", p.last_wellness_nudge_at, req);
}

}  // namespace models
