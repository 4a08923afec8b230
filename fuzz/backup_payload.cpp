// The backup's plain content: read, restored into a database, exported again.
// A restored state must export as a backup that imports again. The direct
// reader of the export's own form reads nothing the general reader refuses,
// and the same blob where both read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "check.hpp"
#include "db/backup.hpp"
#include "db/backup_content.hpp"
#include "db/connection.hpp"
#include "db/profile.hpp"
#include "db/schema.hpp"
#include "models/json.hpp"

namespace {

class FixedClock final : public models::Clock {
 public:
  models::Instant now() const override { return models::Instant(std::chrono::seconds(1'767'225'600)); }
};

struct Store {
  FixedClock clock;
  db::Connection conn;
};

// One in-memory database for the whole run: every restore replaces all of it.
Store& store() {
  static std::unique_ptr<Store> s = [] {
    auto conn = db::Connection::open_memory();
    FUZZ_CHECK(conn.has_value());
    auto made = std::make_unique<Store>(Store{FixedClock{}, std::move(*conn)});
    FUZZ_CHECK(db::init_schema(made->conn, made->clock).has_value());
    return made;
  }();
  return *s;
}

std::string written(const db::BackupBlob& blob) {
  std::string out;
  db::write_json(out, blob);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto input = fuzz::as_text(data, size);
  const auto direct = db::read_canonical_backup_content(input);
  const auto doc = models::json::parse(input);
  FUZZ_CHECK(doc || !direct);
  if (!doc) return 0;
  const auto blob = db::read_backup_blob(*doc);
  FUZZ_CHECK(blob || !direct);
  if (!blob) return 0;
  FUZZ_CHECK(!direct || *direct == *blob);

  // Read, written, read again: the same record.
  const std::string text = written(*blob);
  const auto text_doc = models::json::parse(text);
  FUZZ_CHECK(text_doc);
  const auto reread = db::read_backup_blob(*text_doc);
  FUZZ_CHECK(reread && written(*reread) == text);
  if (const auto rewritten = db::read_canonical_backup_content(text)) FUZZ_CHECK(*rewritten == *reread);

  Store& s = store();
  const auto restored = db::restore_backup(s.conn, s.clock, *blob);
  if (!restored) return 0;
  const auto exported = db::export_local_backup(s.conn, s.clock, [](db::Connection& c) { return db::load_profile(c); });
  FUZZ_CHECK(exported.has_value());
  const auto imported = db::prepare_backup_import(*exported);
  FUZZ_CHECK(imported.has_value());
  FUZZ_CHECK(db::restore_backup(s.conn, s.clock, *imported).has_value());
  return 0;
}
