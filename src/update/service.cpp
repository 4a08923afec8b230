/*
 * Wraps the updater's free functions for callers on several threads: `check` stores what it finds
 * in `pending_`, `download_and_install` installs that offer (checking first when there is none)
 * and records the installed path, and `restart_program` reads that path. `mutex_` guards those
 * members and `installing_`, and no network call runs while it is held.
 */
#include "update/service.hpp"

namespace update {

using json = nlohmann::json;

Service::Service(Settings settings) : settings_(std::move(settings)) {}

base::Result<json> Service::check() {
  auto found = TRY(update::check(settings_));
  std::lock_guard lock(mutex_);
  // Stored even when empty, so a check that finds nothing clears the offer an earlier check left.
  pending_ = found;
  if (!found) return json(nullptr);
  return json{{"version", found->version},
              {"currentVersion", found->current_version},
              {"notes", found->notes},
              {"pubDate", found->pub_date}};
}

base::Result<json> Service::download_and_install() {
  std::optional<Update> offered;
  {
    std::lock_guard lock(mutex_);
    if (installing_) return base::fail(base::ErrorKind::invalid, "an update is already being installed");
    installing_ = true;
    offered = pending_;
  }
  // Clears `installing_` on every way out of the function from here on, error returns included, so
  // a failed install never blocks the next one.
  struct Done {
    Service* self;
    ~Done() {
      std::lock_guard lock(self->mutex_);
      self->installing_ = false;
    }
  } done{this};
  if (!offered) {
    auto found = TRY(update::check(settings_));
    if (!found) return json(nullptr);
    offered = std::move(found);
  }
  const auto installed = TRY(update::download_and_install(settings_, *offered));
  std::lock_guard lock(mutex_);
  installed_ = installed;
  pending_.reset();
  return json(nullptr);
}

std::filesystem::path Service::restart_program() const {
  std::lock_guard lock(mutex_);
  if (!installed_.empty()) return installed_;
  return settings_.executable.empty() ? running_executable() : settings_.executable;
}

}  // namespace update
