#include "shell/data_commands.hpp"
#include <chrono>
#include <cstdio>
#include <ctime>
static void diag(const char* w){static thread_local std::chrono::steady_clock::time_point last; static thread_local double lastcpu; timespec ts; clock_gettime(CLOCK_THREAD_CPUTIME_ID,&ts); double cpu=ts.tv_sec*1e3+ts.tv_nsec/1e6; auto now=std::chrono::steady_clock::now(); fprintf(stderr,"bridge: DIAG %s wall %.1f cpu %.1f\n",w,std::chrono::duration<double,std::milli>(now-last).count(),cpu-lastcpu); last=now; lastcpu=cpu;}

#include "companion/refresh.hpp"
#include "db/backup.hpp"
#include "shell/bootstrap.hpp"
#include "shell/memory.hpp"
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
  diag("start");
  // Only the reads need the lock; the encoding of a large history runs without it.
  auto blob = with_db_transaction(state, [&](db::Connection& conn) {
    return db::collect_backup_blob(conn, clock,
                                   [&](db::Connection& c) { return companion::refresh_profile(c, clock); });
  });
  if (!blob) return std::unexpected(blob.error());
  diag("collected");
  auto text = db::encode_backup_text(*blob, clock, db::BackupTextForm::json_string);
  diag("encoded");
  if (!text) return std::unexpected(text.error());
  release_store_cache(state);
  return JsonText{std::move(*text)};
}

base::Result<models::BootstrapPayload> import_local_backup(App& app, AppState& state,
                                                                         const std::string& raw_backup) {
  // Decoding and checking take no lock; the restore opens its own transaction.
  diag("istart");
  auto blob = TRY(db::prepare_backup_import(raw_backup));
  diag("decoded");
  TRY(with_db(state, [&](db::Connection& conn) { return db::restore_backup(conn, *state.clock, blob); }));
  diag("restored");
  auto payload = fresh_payload(app, state);
  diag("payload");
  release_store_cache(state);
  return payload;
}

base::Result<models::BootstrapPayload> reset_local_account(App& app, AppState& state) {
  TRY(with_db(state, [&](db::Connection& conn) { return db::reset_local_account(conn, *state.clock); }));
  auto payload = fresh_payload(app, state);
  release_store_cache(state);
  return payload;
}

base::Result<models::VoxaProfile> merge_cloud_profile_progress(AppState& state,
                                                                             const db::CloudProgressInput& input) {
  return with_db_transaction(
      state, [&](db::Connection& conn) { return db::merge_cloud_profile_progress(conn, *state.clock, input); });
}

}  // namespace shell
