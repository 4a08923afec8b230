#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "models/records_json.hpp"
#include "shell/app_state.hpp"
#include "shell/args.hpp"
#include "shell/json_text.hpp"
#include "shell/app_ports.hpp"

namespace shell {

struct CommandContext {
  App& app;
  AppState& state;
  // When the call reached the dispatcher: a task's deadlines count from here,
  // not from when a worker took it.
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
  const models::Clock& clock() const { return *state.clock; }
};

enum class CommandMode { inline_call, task };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  // Decodes the arguments (first failing one wins) and runs the handler.
  std::function<base::Result<std::string>(CommandContext&, const ArgReader&)> run;
  // The same decoding without the handler: each argument as [key, value], in
  // the order the handler takes them (what the arguments goldens hold).
  std::function<base::Result<nlohmann::ordered_json>(const ArgReader&)> decode;
};

// The command table: one row per command the dispatcher answers.
std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

// ---- What a row is built from ----

// JSON of a handler's value: records through their writers, text as a JSON
// string, no value as null.
inline std::string result_json(JsonText&& text) {
  return std::move(text.json);
}
inline std::string result_json(std::monostate) {
  return "null";
}
inline std::string result_json(const std::string& text) {
  std::string out;
  models::json::write_string(out, text);
  return out;
}
template <class T>
  requires requires(std::string& out, const T& v) { models::write_json(out, v); }
std::string result_json(const T& value) {
  return models::to_json(value);
}

// A decoded argument as the arguments goldens write it.
template <class T>
nlohmann::ordered_json arg_json(const T& value) {
  return value;
}
inline nlohmann::ordered_json arg_json(const models::ChatAttachmentInput& a) {
  return {{"id", a.id}, {"name", a.name}, {"kind", a.kind}, {"mime_type", a.mime_type}, {"size_bytes", a.size_bytes}};
}
template <class T>
nlohmann::ordered_json arg_json(const std::vector<T>& values) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& v : values) out.push_back(arg_json(v));
  return out;
}

template <class T>
nlohmann::ordered_json arg_json(const std::optional<T>& value) {
  return value ? arg_json(*value) : nlohmann::ordered_json();
}

// A table row: `handler(ctx, decoded args...)` returns base::Result<T>
// (T = void for no value); `args` are the readers in decoding order.
template <class Handler, class... Ts>
CommandSpec command(std::string_view name, CommandMode mode, Handler handler, Arg<Ts>... args) {
  return CommandSpec{
      name, mode,
      [handler, args...](CommandContext& ctx, const ArgReader& reader) -> base::Result<std::string> {
        auto decoded = TRY(decode_args(reader, args...));
        auto result =
            std::apply([&](auto&&... values) { return handler(ctx, std::forward<decltype(values)>(values)...); },
                       std::move(decoded));
        if (!result) return std::unexpected(std::move(result.error()));
        if constexpr (std::is_void_v<typename decltype(result)::value_type>) {
          return result_json(std::monostate{});
        } else {
          return result_json(std::move(*result));
        }
      },
      [args...](const ArgReader& reader) -> base::Result<nlohmann::ordered_json> {
        auto decoded = TRY(decode_args(reader, args...));
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        const std::array<std::string_view, sizeof...(Ts)> keys = {args.key...};
        std::size_t i = 0;
        std::apply([&](const auto&... values) { ((out.push_back({keys[i++], arg_json(values)})), ...); }, decoded);
        return out;
      }};
}

}  // namespace shell
