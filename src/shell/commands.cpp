#include "shell/commands.hpp"

#include <vector>

#include "companion/commands.hpp"
#include "companion/proactive.hpp"
#include "shell/bootstrap.hpp"
#include "shell/chat_command.hpp"
#include "shell/data_commands.hpp"
#include "shell/voice_commands.hpp"
#include "shell/window_commands.hpp"

namespace shell {

namespace {

db::PreferencesUpdate preferences(std::string language, std::optional<std::string> user_name,
                                  std::optional<std::string> user_about, std::optional<std::string> kesto_name,
                                  bool muted, bool sound_effects_enabled, std::string voice_profile,
                                  std::string personality_style, std::string communication_style,
                                  std::optional<std::string> mic_input_device_id,
                                  std::optional<std::string> speaker_output_device_id, double output_volume,
                                  double speech_rate, bool auto_start) {
  return db::PreferencesUpdate{std::move(language),
                               std::move(user_name),
                               std::move(user_about),
                               std::move(kesto_name),
                               muted,
                               sound_effects_enabled,
                               std::move(voice_profile),
                               std::move(personality_style),
                               std::move(communication_style),
                               std::move(mic_input_device_id),
                               std::move(speaker_output_device_id),
                               output_volume,
                               speech_rate,
                               auto_start};
}

// The fourteen preference keys, in decoding order, for a row whose handler
// takes a db::PreferencesUpdate.
template <class Handler>
CommandSpec preferences_command(std::string_view name, Handler handler) {
  return command(
      name, CommandMode::inline_call,
      [handler](CommandContext& ctx, auto&&... values) {
        return handler(ctx, preferences(std::forward<decltype(values)>(values)...));
      },
      arg::text("language"), arg::optional_text("userName"), arg::optional_text("userAbout"),
      arg::optional_text("kestoName"), arg::boolean("muted"), arg::boolean("soundEffectsEnabled"),
      arg::text("voiceProfile"), arg::text("personalityStyle"), arg::text("communicationStyle"),
      arg::optional_text("micInputDeviceId"), arg::optional_text("speakerOutputDeviceId"), arg::number("outputVolume"),
      arg::number("speechRate"), arg::boolean("autoStart"));
}

// A command's whole store work: under the lock, in one transaction.
template <class F>
auto in_store(CommandContext& ctx, F&& op) {
  return with_db_transaction(ctx.state, std::forward<F>(op));
}

std::vector<CommandSpec> build_table() {
  std::vector<CommandSpec> table;
  table.push_back(command("bootstrap_voxa", CommandMode::inline_call,
                          [](CommandContext& ctx) { return bootstrap_voxa(ctx.state); }));
  table.push_back(preferences_command("complete_onboarding", [](CommandContext& ctx, const db::PreferencesUpdate& v) {
    return complete_onboarding(ctx.state, v);
  }));
  table.push_back(preferences_command("update_preferences", [](CommandContext& ctx, const db::PreferencesUpdate& v) {
    return update_preferences(ctx.state, v);
  }));
  table.push_back(command(
      "capture_window_state", CommandMode::inline_call,
      [](CommandContext& ctx, bool always_on_top, double scale, double opacity) {
        return capture_window_state(ctx.app, ctx.state, always_on_top, scale, opacity);
      },
      arg::boolean("alwaysOnTop"), arg::number("scale"), arg::number("opacity")));
  table.push_back(command(
      "update_always_on_top", CommandMode::inline_call,
      [](CommandContext& ctx, bool always_on_top) { return update_always_on_top(ctx.app, ctx.state, always_on_top); },
      arg::boolean("alwaysOnTop")));
  table.push_back(command(
      "update_mute_mode", CommandMode::inline_call,
      [](CommandContext& ctx, bool muted) {
        return in_store(ctx,
                        [&](db::Connection& conn) { return companion::update_mute_mode(conn, ctx.clock(), muted); });
      },
      arg::boolean("muted")));
  table.push_back(command(
      "perform_pet_action", CommandMode::inline_call,
      [](CommandContext& ctx, std::string action, std::optional<std::string> language_override) {
        return in_store(ctx, [&](db::Connection& conn) {
          return companion::perform_pet_action(conn, ctx.clock(), action, language_override);
        });
      },
      arg::text("action"), arg::optional_text("languageOverride")));
  table.push_back(command(
      "apply_challenge_outcome", CommandMode::inline_call,
      [](CommandContext& ctx, bool success, std::optional<uint32_t> energy_gain, std::optional<uint32_t> xp_gain,
         std::optional<uint32_t> bond_gain) {
        return in_store(ctx, [&](db::Connection& conn) {
          return companion::apply_challenge_outcome(conn, ctx.clock(), success, energy_gain, xp_gain, bond_gain);
        });
      },
      arg::boolean("success"), arg::optional_count("energyGain"), arg::optional_count("xpGain"),
      arg::optional_count("bondGain")));
  table.push_back(command(
      "apply_companion_reaction_penalty", CommandMode::inline_call,
      [](CommandContext& ctx, int32_t bond_delta, std::optional<std::string> mood_override) {
        return in_store(ctx, [&](db::Connection& conn) {
          return companion::apply_companion_reaction_penalty(conn, ctx.clock(), bond_delta, mood_override);
        });
      },
      arg::integer("bondDelta"), arg::optional_text("moodOverride")));
  table.push_back(command(
      "generate_proactive_event", CommandMode::inline_call,
      [](CommandContext& ctx, std::optional<std::string> language_override) {
        return in_store(ctx, [&](db::Connection& conn) {
          return companion::generate_proactive_event(conn, ctx.clock(), language_override);
        });
      },
      arg::optional_text("languageOverride")));
  table.push_back(command(
      "merge_cloud_profile_progress", CommandMode::inline_call,
      [](CommandContext& ctx, std::optional<uint32_t> level, std::optional<uint32_t> level_xp,
         std::optional<uint32_t> bond_level, std::optional<uint32_t> conversation_count,
         std::optional<uint32_t> active_days, std::optional<uint32_t> hunger, std::optional<uint32_t> energy,
         std::optional<std::string> mood) {
        return merge_cloud_profile_progress(
            ctx.state, db::CloudProgressInput{level, level_xp, bond_level, conversation_count, active_days, hunger,
                                              energy, std::move(mood)});
      },
      arg::optional_count("level"), arg::optional_count("levelXp"), arg::optional_count("bondLevel"),
      arg::optional_count("conversationCount"), arg::optional_count("activeDays"), arg::optional_count("hunger"),
      arg::optional_count("energy"), arg::optional_text("mood")));
  table.push_back(command(
      "send_chat_message", CommandMode::task,
      [](CommandContext& ctx, std::string message, std::optional<std::vector<models::ChatAttachmentInput>> attachments,
         std::optional<std::string> language_override) {
        return send_chat_message(ctx.state, std::move(message), std::move(attachments), std::move(language_override),
                                 ctx.arrived);
      },
      arg::text("message"), arg::optional_attachments("attachments"), arg::optional_text("languageOverride")));
  table.push_back(command("export_local_backup", CommandMode::inline_call,
                          [](CommandContext& ctx) { return export_local_backup(ctx.state); }));
  table.push_back(command(
      "import_local_backup", CommandMode::inline_call,
      [](CommandContext& ctx, std::string_view raw_backup) {
        return import_local_backup(ctx.app, ctx.state, raw_backup);
      },
      arg::text_view("rawBackup")));
  table.push_back(command("reset_local_account", CommandMode::inline_call,
                          [](CommandContext& ctx) { return reset_local_account(ctx.app, ctx.state); }));
  table.push_back(command(
      "synthesize_speech", CommandMode::task,
      [](CommandContext& ctx, const std::string& text, const std::string& language, const std::string& voice_profile) {
        return synthesize_speech(ctx.state, text, language, voice_profile);
      },
      arg::text("text"), arg::text("language"), arg::text("voiceProfile")));
  table.push_back(command(
      "transcribe_audio", CommandMode::task,
      [](CommandContext& ctx, const std::string& audio_base64, const std::string& mime_type,
         const std::string& language) { return transcribe_audio(ctx.state, audio_base64, mime_type, language); },
      arg::text("audioBase64"), arg::text("mimeType"), arg::text("language")));
  return table;
}

}  // namespace

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : command_table()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace shell
