/*
 * Builds the table the dispatcher looks commands up in. Each row pairs a command name and mode
 * with a runner and a decoder: the runner decodes the named arguments and calls a shell or
 * companion handler, and the decoder yields the same arguments as [key, value] pairs. The table is
 * built once, on the first call of command_table, and kept in a function-local static, so the
 * pointers find_command returns stay valid for the program's life. Rows whose work goes through
 * in_store run it under the lock in one transaction. The chat, speech and transcription rows run
 * as tasks; all others run inline.
 */
#include "shell/commands.hpp"

#include <string>
#include <type_traits>
#include <vector>

#include "companion/commands.hpp"
#include "companion/proactive.hpp"
#include "models/record_fields.hpp"
#include "shell/bootstrap.hpp"
#include "shell/chat_command.hpp"
#include "shell/data_commands.hpp"
#include "shell/voice_commands.hpp"
#include "shell/window_commands.hpp"

namespace shell {

namespace {

// A preference argument's key: the field's name in camelCase.
std::string argument_key(std::string_view field) {
  // The letter after an underscore is raised by the ASCII offset and the underscore dropped, so
  // "always_on_top" becomes "alwaysOnTop". A trailing underscore has nothing after it and is
  // copied as it is.
  std::string key;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '_' && i + 1 < field.size()) {
      key += static_cast<char>(field[++i] - 'a' + 'A');
    } else {
      key += field[i];
    }
  }
  return key;
}

// The preference arguments: the configuration's fields in their order, but
// the onboarding flag, which only completing the onboarding sets. Each is read
// by its type; the companion's name may be missing or null, which the
// cleaning turns into the default name; a preference added later may be
// missing and keeps its default.
base::Result<models::AppConfig> read_preferences(const ArgReader& reader, nlohmann::ordered_json* decoded = nullptr) {
  models::AppConfig config;
  base::Status status;
  // status holds the first failure. visit_fields still visits the remaining fields, but each
  // returns at once, so only the first bad argument is reported and nothing after it is decoded.
  models::visit_fields(config, [&](std::string_view field, auto& member, models::FieldUse use) {
    if (!status || field == "onboarding_completed") return;
    const std::string key = argument_key(field);
    // A field marked later that the caller did not send keeps the default from the fresh AppConfig
    // instead of failing as a missing argument.
    if (use == models::FieldUse::later && !reader.has(key)) return;
    using T = std::decay_t<decltype(member)>;
    // Records a failed read in status. Otherwise it appends the [key, value] pair when a decoded
    // array was asked for, then stores the value in the field.
    const auto take = [&](auto read) {
      if (!read) {
        status = std::unexpected(std::move(read.error()));
        return;
      }
      if (decoded) decoded->push_back({key, arg_json(*read)});
      // Only kesto_name reaches this branch: a string field read through optional_text, whose
      // value is an optional rather than a string. A missing or null name becomes "" here.
      if constexpr (std::is_same_v<T, std::string> && !std::is_same_v<decltype(*read), T&>) {
        member = std::move(*read).value_or("");  // the optional name
      } else {
        member = std::move(*read);
      }
    };
    if constexpr (std::is_same_v<T, std::string>) {
      // The field is recognised by address, because it is the one string preference read as
      // optional.
      if (&member == &config.kesto_name) {
        take(reader.optional_text(key));
      } else {
        take(reader.text(key));
      }
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
      take(reader.optional_text(key));
    } else if constexpr (std::is_same_v<T, bool>) {
      take(reader.boolean(key));
    } else {
      // Adding a field of any other type stops the build here until a reader branch is written for
      // it.
      static_assert(std::is_same_v<T, double>, "a preference of a new type needs its argument reader");
      take(reader.number(key));
    }
  });
  // Returns the first failure, or the filled configuration.
  TRY(std::move(status));
  return config;
}

// A row whose handler takes the preference arguments as one configuration.
template <class Handler>
CommandSpec preferences_command(std::string_view name, Handler handler) {
  // Both functions go through read_preferences, so the decoded pairs come out in the same order
  // the handler's configuration was read.
  return CommandSpec{name, CommandMode::inline_call,
                     [handler](CommandContext& ctx, const ArgReader& reader) -> base::Result<std::string> {
                       const auto values = TRY(read_preferences(reader));
                       return result_json(TRY(handler(ctx, values)));
                     },
                     [](const ArgReader& reader) -> base::Result<nlohmann::ordered_json> {
                       nlohmann::ordered_json decoded = nlohmann::ordered_json::array();
                       TRY(read_preferences(reader, &decoded));
                       return decoded;
                     }};
}

// A command's whole store work: under the lock, in one transaction.
template <class F>
auto in_store(CommandContext& ctx, F&& op) {
  // The lock and the transaction cover the whole of op; its Status or Result is what the handler
  // returns.
  return with_db_transaction(ctx.state, std::forward<F>(op));
}

std::vector<CommandSpec> build_table() {
  std::vector<CommandSpec> table;
  table.push_back(command("bootstrap_voxa", CommandMode::inline_call,
                          [](CommandContext& ctx) { return bootstrap_voxa(ctx.state); }));
  table.push_back(preferences_command("complete_onboarding", [](CommandContext& ctx, const models::AppConfig& v) {
    return complete_onboarding(ctx.state, v);
  }));
  table.push_back(preferences_command("update_preferences", [](CommandContext& ctx, const models::AppConfig& v) {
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
        // The clock comes from AppState through ctx.clock(), so the companion logic reads the same
        // clock as every other row.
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
        // A missing gain reaches the companion code as nullopt, and that code decides the amount.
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
        // Not wrapped in in_store: merge_cloud_profile_progress opens its own transaction under
        // the lock.
        return merge_cloud_profile_progress(
            ctx.state, db::CloudProgressInput{level, level_xp, bond_level, conversation_count, active_days, hunger,
                                              energy, std::move(mood)});
      },
      arg::optional_count("level"), arg::optional_count("levelXp"), arg::optional_count("bondLevel"),
      arg::optional_count("conversationCount"), arg::optional_count("activeDays"), arg::optional_count("hunger"),
      arg::optional_count("energy"), arg::optional_text("mood")));
  // Built apart from the other rows so rejects_with_kind can be set before the row goes into the
  // table. ctx.arrived is the time the dispatcher received the call, so the model's deadline
  // includes any wait for a worker.
  CommandSpec chat = command(
      "send_chat_message", CommandMode::task,
      [](CommandContext& ctx, std::string message, std::optional<std::vector<models::ChatAttachmentInput>> attachments,
         std::optional<std::string> language_override) {
        return send_chat_message(ctx.state, std::move(message), std::move(attachments), std::move(language_override),
                                 ctx.arrived);
      },
      arg::text("message"), arg::optional_attachments("attachments"), arg::optional_text("languageOverride"));
  // The page tells a too-long message, an attachment refusal and a missing
  // permission apart from a broken connection.
  chat.rejects_with_kind = true;
  table.push_back(std::move(chat));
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
  // Speech and transcription run as tasks on the dispatcher's worker pools rather than on the
  // dispatching thread.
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
  // Initialising a function-local static happens once, even when the first calls come from several
  // threads.
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  // A linear search over the table; the first row with the name wins, and an unknown name gives
  // nullptr.
  for (const auto& spec : command_table()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace shell
