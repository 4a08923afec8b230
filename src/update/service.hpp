#pragma once

// The updater as the page reaches it: `check` answers the offered update (or
// null), `download_and_install` installs the one the last check found. Both
// block on the network, so callers run them off the main thread; the service
// itself is safe to share between threads.

#include <filesystem>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "update/updater.hpp"

namespace update {

class Service {
 public:
  explicit Service(Settings settings);

  // null, or {"version", "currentVersion", "notes", "pubDate"}.
  base::Result<nlohmann::json> check();
  // Installs the update of the last check (checking again when there was
  // none); null when nothing newer is offered. One install at a time.
  base::Result<nlohmann::json> download_and_install();
  // The program a restart starts: the installed file once an update is in,
  // else the running program's own file.
  std::filesystem::path restart_program() const;

 private:
  Settings settings_;
  mutable std::mutex mutex_;
  std::optional<Update> pending_;
  std::filesystem::path installed_;
  bool installing_ = false;
};

}  // namespace update
