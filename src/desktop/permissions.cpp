/*
 * Resolves the permission file into a table keyed by command, checks calls against it, and keeps
 * the file paths the page may reach. resolve_permissions expands each capability's permission
 * names, through nested sets, into "plugin:module|op" keys. Each key holds the capability's window
 * patterns and its local flag. check_command lets non-plugin commands through and asks
 * PermissionSet::allows for the rest. FsScope resolves granted paths the same way it resolves
 * requested ones, and compares them under its mutex.
 */
#include "desktop/permissions.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

namespace desktop {

namespace {

bool label_matches(std::string_view pattern, std::string_view label) {
  // Glob with '*' only, which is all the capability format uses.
  if (pattern.find('*') == std::string_view::npos) return pattern == label;
  // At each '*' both choices are tried: match nothing, or swallow one label character and stay on
  // the '*'. For "main*" against "main-2", the first four characters match, the '*' swallows "-2",
  // and pattern and label end together.
  std::function<bool(size_t, size_t)> match = [&](size_t p, size_t l) -> bool {
    if (p == pattern.size()) return l == label.size();
    if (pattern[p] == '*') return match(p + 1, l) || (l < label.size() && match(p, l + 1));
    return l < label.size() && pattern[p] == label[l] && match(p + 1, l + 1);
  };
  return match(0, 0);
}

}  // namespace

bool PermissionSet::allows(std::string_view command_key, std::string_view window_label, bool local_page) const {
  // A command key with no grants is never allowed.
  const auto it = allowed.find(std::string(command_key));
  if (it == allowed.end()) return false;
  // A grant applies only when its local flag equals the page's and one of its window patterns
  // matches, so a capability listing no windows grants nothing.
  return std::any_of(it->second.begin(), it->second.end(), [&](const PermissionEntry& entry) {
    return entry.local == local_page &&
           std::any_of(entry.windows.begin(), entry.windows.end(),
                       [&](const std::string& pattern) { return label_matches(pattern, window_label); });
  });
}

base::Result<PermissionSet> resolve_permissions(const nlohmann::json& file) {
  if (!file.is_object()) return std::unexpected("permission file is not an object");
  // Missing sections count as empty, so a file with no capabilities resolves to a set that allows
  // no plugin command.
  const auto& sets = file.value("sets", nlohmann::json::object());
  const auto& permissions = file.value("permissions", nlohmann::json::object());
  const auto& capabilities = file.value("capabilities", nlohmann::json::array());
  if (!sets.is_object() || !permissions.is_object() || !capabilities.is_array())
    return std::unexpected("permission file has the wrong shape");

  PermissionSet resolved;
  resolved.check_app_commands = file.value("checkAppCommands", false);

  // A set may name further sets; `seen` stops a cycle.
  std::function<base::Status(const std::string&, const PermissionEntry&, std::set<std::string>&)> grant =
      [&](const std::string& id, const PermissionEntry& entry, std::set<std::string>& seen) -> base::Status {
    // Any name met a second time while expanding one capability permission fails here, whether by
    // a cycle or by two sets that include the same name.
    if (!seen.insert(id).second) return std::unexpected("permission set " + id + " includes itself");
    // Set names are looked up before permissions, so a set shadows a permission of the same name.
    if (const auto set = sets.find(id); set != sets.end()) {
      for (const auto& member : *set) {
        if (!member.is_string()) return std::unexpected("permission set " + id + " has a member that is not a name");
        if (auto ok = grant(member.get<std::string>(), entry, seen); !ok) return ok;
      }
      return {};
    }
    const auto permission = permissions.find(id);
    if (permission == permissions.end() || !permission->is_object()) return std::unexpected("unknown permission " + id);
    const auto module = permission->value("module", std::string());
    const auto& ops = permission->value("allow", nlohmann::json::array());
    if (module.empty() || !ops.is_array()) return std::unexpected("permission " + id + " has the wrong shape");
    for (const auto& op : ops) {
      if (!op.is_string()) return std::unexpected("permission " + id + " names an operation that is not text");
      // Each operation gets its own copy of the capability's entry; a key granted by two
      // capabilities holds two entries, and either may allow.
      resolved.allowed["plugin:" + module + "|" + op.get<std::string>()].push_back(entry);
    }
    return {};
  };

  for (const auto& capability : capabilities) {
    if (!capability.is_object()) return std::unexpected("capability is not an object");
    PermissionEntry entry;
    entry.local = capability.value("local", true);
    for (const auto& window : capability.value("windows", nlohmann::json::array())) {
      if (!window.is_string()) return std::unexpected("capability window pattern is not text");
      entry.windows.push_back(window.get<std::string>());
    }
    for (const auto& id : capability.value("permissions", nlohmann::json::array())) {
      if (!id.is_string()) return std::unexpected("capability permission is not text");
      std::set<std::string> seen;
      TRY(grant(id.get<std::string>(), entry, seen));
    }
  }
  return resolved;
}

base::Result<PluginCommand> parse_plugin_command(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::unexpected("not a plugin command");
  const auto rest = name.substr(prefix.size());
  const auto bar = rest.find('|');
  // Rejects a missing bar, an empty module ("plugin:|x") and an empty operation ("plugin:a|").
  // Everything after the first bar is the operation, so "plugin:a|b|c" gives module "a" and
  // operation "b|c".
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size())
    return std::unexpected("malformed plugin command");
  return PluginCommand{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

GateDecision check_command(const PermissionSet& set, std::string_view command, std::string_view window_label,
                           bool local_page) {
  // Anything without the plugin prefix passes here, whatever check_app_commands says.
  if (!command.starts_with("plugin:")) return {GateVerdict::app_command, {}};
  if (set.allows(command, window_label, local_page)) return {GateVerdict::allowed, {}};
  return {GateVerdict::denied, "Command " + std::string(command) + " not allowed by ACL"};
}

base::Result<std::filesystem::path> FsScope::resolve(const std::filesystem::path& path) {
  // Symbolic links and ".." are resolved, so a path cannot step out of a
  // granted folder; a file that does not exist yet (a save target) keeps its
  // name. When the existing part cannot be resolved (a folder that may not be
  // searched, a link loop), a lexical guess could differ from what opening the
  // path would reach, so there is no answer.
  std::error_code ec;
  // weakly_canonical resolves the longest existing leading part and appends the rest lexically.
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) return std::unexpected(ec.message());
  // "/a/b/" and "/a/b" are the same folder.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  // Past the first missing name the rest is only tidied lexically, so
  // "dir/missing/../link" comes out as "dir/link" even when that is a link
  // leading elsewhere. A true resolution resolves to itself.
  auto again = std::filesystem::weakly_canonical(resolved, ec);
  if (!ec && !again.has_filename() && again.has_relative_path()) again = again.parent_path();
  // The second pass sees names that now exist, such as the link in the case above, and follows
  // them; a different result is refused.
  if (ec || again != resolved) return std::unexpected("path does not resolve to itself");
  return resolved;
}

void FsScope::allow(const std::filesystem::path& path, bool recursive, bool writable) {
  // A relative path is ignored without error.
  if (!path.is_absolute()) return;
  auto resolved = resolve(path);
  // An unresolvable path is still kept, tidied lexically; a request matches it only when the
  // request's own resolution comes out the same.
  Grant grant{resolved ? std::move(*resolved) : path.lexically_normal(), recursive, writable};
  std::lock_guard guard(mutex_);
  grants_.push_back(std::move(grant));
}

bool FsScope::covers(const std::filesystem::path& resolved, FsAccess access) const {
  std::lock_guard guard(mutex_);
  return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
    // Writing needs a writable grant; any grant covers reading.
    if (access == FsAccess::write && !grant.writable) return false;
    if (!grant.recursive) return grant.path == resolved;
    // The prefix match goes by whole path components, so a grant of /a/b covers /a/b and /a/b/c
    // but not /a/bc.
    auto [g, p] = std::mismatch(grant.path.begin(), grant.path.end(), resolved.begin(), resolved.end());
    return g == grant.path.end();
  });
}

bool FsScope::is_allowed(const std::filesystem::path& path, FsAccess access) const {
  if (!path.is_absolute()) return false;
  const auto resolved = resolve(path);
  return resolved && covers(*resolved, access);
}

base::Result<std::filesystem::path> FsScope::check(std::string_view path, FsAccess access) const {
  const auto refused = [&] { return std::unexpected("forbidden path: " + std::string(path)); };
  // An embedded NUL would cut the path short at the system call, so it is refused outright.
  if (path.empty() || path.find('\0') != std::string_view::npos) return refused();
  const std::filesystem::path p{std::string(path)};
  if (!p.is_absolute()) return refused();
  auto resolved = resolve(p);
  if (!resolved || !covers(*resolved, access)) return refused();
  // Returns the resolved path, the one the grant was checked against.
  return std::move(*resolved);
}

}  // namespace desktop
