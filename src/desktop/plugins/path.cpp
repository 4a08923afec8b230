/*
 * Answers the page's path requests with `std::filesystem` work alone and no disk access.
 * `path_plugin` settles the call with `path_operation`'s result. `path_operation` sends `join` to
 * its own function, reads the required text argument `path` for every other operation, and then
 * looks that operation up by name in a table of one-argument functions. An operation the table
 * lacks fails as invalid.
 */
#include "desktop/plugins/path.hpp"

#include <filesystem>

#include "desktop/plugins/args.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using PathOperation = json (*)(const fs::path& path);

constexpr OperationEntry<PathOperation> kPathOperations[] = {
    {"normalize", [](const fs::path& p) -> json { return p.lexically_normal().string(); }},
    {"is_absolute", [](const fs::path& p) -> json { return p.is_absolute(); }},
    {"dirname", [](const fs::path& p) -> json { return p.parent_path().string(); }},
    {"basename", [](const fs::path& p) -> json { return p.filename().string(); }},
    {"extname",
     [](const fs::path& p) -> json {
       // `extension()` keeps the leading dot, so "a/b.tar.gz" gives ".gz" and this returns "gz"; a
       // name without a dot gives the empty string.
       const auto ext = p.extension().string();
       return ext.empty() ? std::string() : ext.substr(1);
     }},
};

base::Result<json> join(const std::string& command, const json& args) {
  if (!args.is_object() || !args.contains("paths") || !args["paths"].is_array())
    return base::fail(base::ErrorKind::invalid,
                      invalid_args(command, "paths", "command " + command + " missing required key paths"));
  fs::path joined;
  for (const auto& part : args["paths"]) {
    if (!part.is_string())
      return base::fail(base::ErrorKind::invalid, invalid_args(command, "paths", "expected a list of strings"));
    // Each part is appended with /=, so an absolute part replaces everything before it: ["a",
    // "/b", "c"] joins to "/b/c".
    joined /= part.get<std::string>();
  }
  return joined.lexically_normal().string();
}

}  // namespace

base::Result<json> path_operation(std::string_view operation, const json& args) {
  const std::string command = "plugin:path|" + std::string(operation);
  if (operation == "join") return join(command, args);
  const fs::path path(TRY(text_arg(command, args, "path")));
  if (const PathOperation* run = find_operation<PathOperation>(kPathOperations, operation)) return (*run)(path);
  return base::fail(base::ErrorKind::invalid, command + " is not supported by this shell");
}

void path_plugin(AppCore&, const PluginCall& call) {
  call.settle(path_operation(call.operation, call.args));
}

}  // namespace desktop
