#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/permissions.hpp"

namespace desktop {

// The shell facilities the page reaches as "plugin:{module}|{operation}", in
// the order they are registered at start-up.
inline constexpr const char* kPluginOrder[] = {"dialog", "fs", "autostart", "process", "updater"};

using PluginResult = std::expected<nlohmann::json, std::string>;

// "invalid args `{key}` for command `{command}`: {reason}", the framing the
// program's own commands use too.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// Reads a required text argument.
std::expected<std::string, std::string> text_arg(std::string_view command, const nlohmann::json& args,
                                                 std::string_view key);

// File access limited to the scope: read_file (Base64 of the bytes),
// read_text_file, read_text_file_lines, exists, read_dir, mkdir, write_text_file.
// The text is written to a temporary file beside the target and renamed over it.
PluginResult fs_operation(const FsScope& scope, std::string_view operation, const nlohmann::json& args);

// Start at login as an XDG autostart entry in `config_dir`/autostart.
struct Autostart {
  std::filesystem::path config_dir;  // $XDG_CONFIG_HOME or ~/.config
  std::filesystem::path executable;  // the program to start
  std::filesystem::path entry() const;
  std::expected<void, std::string> enable() const;
  std::expected<void, std::string> disable() const;
  bool is_enabled() const;
};
PluginResult autostart_operation(const Autostart& autostart, std::string_view operation);

// Pure path helpers of the page (join, dirname, basename, extname, normalize, is_absolute).
PluginResult path_operation(std::string_view operation, const nlohmann::json& args);

// The updater is not part of this build yet; every call says so, after
// refusing an endpoint that is not https.
inline constexpr const char* kUpdaterUnavailable = "the updater is not available in this build";
inline constexpr const char* kUpdaterInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
PluginResult updater_operation(const std::vector<std::string>& endpoints, std::string_view operation);

}  // namespace desktop
