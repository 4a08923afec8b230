#include "shell/data_commands.hpp"

#include "companion/refresh.hpp"
#include "db/backup.hpp"
#include "shell/bootstrap.hpp"
#include "shell/freed_memory.hpp"
#include "shell/window_commands.hpp"

namespace shell {

namespace {

// The payload after a whole-state change; the stored placement goes back on the window.
base::Result<models::BootstrapPayload> fresh_payload(App& app, AppState& state) {
  auto payload = bootstrap_voxa(state);
  if (!payload) return payload;
  if (Window* window = app.main_window()) {
    (void)apply_window_settings(*window, payload->settings);
  }
  return payload;
}

void release_store_cache(AppState& state) {
  (void)with_db(state, [](db::Connection& conn) -> base::Status {
    shell::release_store_cache(conn);
    return {};
  });
}

}  // namespace

base::Result<JsonText> export_local_backup(AppState& state) {
  const models::Clock& clock = *state.clock;
  // The reading (and the content written as it is read) needs the lock; the
  // encoding of a large history runs without it.
  auto plain = TRY(with_db_transaction(state, [&](db::Connection& conn) {
    return db::collect_backup_content(conn, clock,
                                      [&](db::Connection& c) { return companion::refresh_profile(c, clock); });
  }));
  auto text = TRY(db::encode_backup_content(std::move(plain), clock, db::BackupTextForm::json_string));
  release_store_cache(state);
  return JsonText{std::move(text)};
}

base::Result<models::BootstrapPayload> import_local_backup(App& app, AppState& state, std::string_view raw_backup) {
  // Decoding and checking take no lock; the restore opens its own transaction.
  auto blob = TRY(db::prepare_backup_import(raw_backup));
  TRY(with_db(state, [&](db::Connection& conn) { return db::restore_backup(conn, *state.clock, blob); }));
  auto payload = fresh_payload(app, state);
  release_store_cache(state);
  return payload;
}

base::Result<models::BootstrapPayload> reset_local_account(App& app, AppState& state) {
  TRY(with_db(state, [&](db::Connection& conn) { return db::reset_local_account(conn, *state.clock); }));
  auto payload = fresh_payload(app, state);
  release_store_cache(state);
  return payload;
}

base::Result<models::VoxaProfile> merge_cloud_profile_progress(AppState& state, const db::CloudProgressInput& input) {
  return with_db_transaction(
      state, [&](db::Connection& conn) { return db::merge_cloud_profile_progress(conn, *state.clock, input); });
}

}  // namespace shell
