#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace desktop {

// One grant of a shell operation: for which windows and for which pages.
struct PermissionEntry {
  std::vector<std::string> windows;  // window label patterns ("main")
  bool local = true;                 // our own embedded pages
};

// The resolved permission set: command key ("plugin:window|set_size") to the
// grants that allow it. Built once at start-up, read-only afterwards.
struct PermissionSet {
  std::unordered_map<std::string, std::vector<PermissionEntry>> allowed;
  bool check_app_commands = false;

  bool allows(std::string_view command_key, std::string_view window_label, bool local_page) const;
};

// Expands the capabilities of the permission file (permission sets, then each
// permission's operations) into the resolved table. An unknown permission or
// set is an error: a typo must not silently grant nothing or everything.
base::Result<PermissionSet> resolve_permissions(const nlohmann::json& file);

// "plugin:{module}|{operation}" -> {module, operation}; empty when `name` has no plugin form.
struct PluginCommand {
  std::string module;
  std::string operation;
};
base::Result<PluginCommand> parse_plugin_command(std::string_view name);

enum class GateVerdict { app_command, allowed, denied };

// The gate's decision for one call: the program's own commands pass unchecked;
// a shell operation passes when the set grants it to this window and page.
struct GateDecision {
  GateVerdict verdict;
  std::string message;  // "Command {} not allowed by ACL" when denied
};
GateDecision check_command(const PermissionSet& set, std::string_view command, std::string_view window_label,
                           bool local_page);

// What a file-system operation wants to do with a path.
enum class FsAccess { read, write };

// Files the page may reach through the file-system operations: only what the
// user dropped on the window or picked in a dialog. Everything granted may be
// read; only a file the user chose to save to may be written (a dropped folder
// is an attachment, not a place the page may change). Thread-safe.
class FsScope {
 public:
  // A file, or a folder with everything below it; `writable` only for a file
  // picked as a save target.
  void allow(const std::filesystem::path& path, bool recursive, bool writable = false);
  bool is_allowed(const std::filesystem::path& path, FsAccess access = FsAccess::read) const;
  // The resolved path (symbolic links and ".." followed), or
  // "forbidden path: {}" with the path as given. A path that cannot be
  // resolved is forbidden.
  base::Result<std::filesystem::path> check(std::string_view path, FsAccess access = FsAccess::read) const;

 private:
  struct Grant {
    std::filesystem::path path;
    bool recursive = false;
    bool writable = false;
  };
  static base::Result<std::filesystem::path> resolve(const std::filesystem::path& path);
  bool covers(const std::filesystem::path& resolved, FsAccess access) const;
  mutable std::mutex mutex_;
  std::vector<Grant> grants_;
};

}  // namespace desktop
