/*
 * Tests the local backup path end to end. Export reads preferences, window settings, the profile
 * (through a caller-given source), messages and facts into one JSON content. It scrambles that
 * content with a keystream keyed by a fresh nonce and wraps it in a base64 envelope that carries a
 * checksum and a fixed prefix. Import undoes each step and refuses every malformed text with one
 * fixed message per check, leaving the store as it was. The fixture shares a fake clock with a
 * temporary database, and its helpers open a text or seal chosen plain bytes so tests can forge
 * envelopes. Restore, reset and rollback rules are checked against rows read back with SQL.
 */
#include "db/backup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/backup_codec.hpp"
#include "text/base64.hpp"
#include "db/messages.hpp"
#include "db/profile.hpp"
#include "db/settings.hpp"
#include "models/time.hpp"
#include "support/fake_clock.hpp"
#include "support/store_snapshot.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::memory_rows;
using testing_support::MemoryRow;
using testing_support::store_snapshot;
using testing_support::TempDb;

// Gives -1 rather than 0 when the statement cannot be prepared or yields no row, so a missing
// table is told apart from an empty one.
int64_t count(db::Connection& conn, const std::string& table) {
  auto stmt = conn.prepare("SELECT COUNT(*) FROM " + table);
  return stmt && stmt->step().value_or(false) ? stmt->int64(0) : -1;
}

// The profile source handed to export: it only loads the stored profile.
// ExportStopsAtTheFirstErrorButKeepsTheRefresh passes one that also writes.
db::BackupProfileSource loaded_profile() {
  return [](db::Connection& c) { return db::load_profile(c); };
}

// The envelope of a text, and its plain content descrambled.
struct Opened {
  // Left default-constructed when the envelope cannot be read, so `plain` is then empty.
  db::BackupEnvelope envelope;
  std::string plain;
};

// Expects `text` to start with the prefix, since exactly the prefix's length is cut off unchecked.
// Each failed step records a test failure but goes on with empty defaults, so a broken text yields
// an empty Opened. The keystream XOR undoes itself: the call that scrambled the content
// descrambles it with the same nonce.
Opened open_text(const std::string& text) {
  Opened out;
  auto bytes = text::base64_decode(std::string_view(text).substr(db::kBackupPrefix.size()));
  EXPECT_TRUE(bytes);
  auto doc = models::json::parse(bytes.value_or(""));
  EXPECT_TRUE(doc);
  auto envelope = db::read_backup_envelope(doc.value_or(models::json::Value()));
  EXPECT_TRUE(envelope);
  if (!envelope) return out;
  out.envelope = *envelope;
  auto nonce = text::base64_decode(envelope->nonce_b64).value_or("");
  auto cipher = text::base64_decode(envelope->cipher_b64).value_or("");
  out.plain = db::xor_with_backup_keystream(cipher, nonce);
  return out;
}

// The inverse of open_text's first steps: envelope JSON, then base64, then the prefix. Tests use
// it to turn a changed envelope back into importable text.
std::string envelope_text(const db::BackupEnvelope& envelope) {
  std::string json;
  db::write_json(json, envelope);
  return std::string(db::kBackupPrefix) + text::base64_encode(json);
}

// A correct envelope around any plain bytes.
db::BackupEnvelope seal(const std::string& plain, const std::string& nonce = "0123456789abcdef") {
  // The checksum covers the plain content, not the cipher, so the import can only check it after
  // descrambling. That is why a changed cipher byte shows up as a checksum mismatch. The default
  // nonce is 16 bytes, the only length the import accepts.
  db::BackupEnvelope e;
  e.nonce_b64 = text::base64_encode(nonce);
  e.checksum_hex = db::sha256_hex(plain);
  e.cipher_b64 = text::base64_encode(db::xor_with_backup_keystream(plain, nonce));
  return e;
}

class Backup : public ::testing::Test {
 protected:
  // clock_ is declared before db_ and so built first; the database is constructed from it, so this
  // member order matters.
  Backup() : clock_(FakeClock::utc("2026-02-01T09:30:00")), db_(clock_) {}

  db::Connection& conn() { return db_.conn(); }

  // A store with preferences, placement, a grown profile, messages and facts.
  void populate() {
    // Every field is set away from its fresh-store value, so a round trip that lost any of them
    // would show. The "about" text carries quotes, a tab and a four-byte emoji to exercise JSON
    // escaping.
    models::AppConfig prefs;
    prefs.language = "en";
    prefs.user_name = "Dewi";
    prefs.user_about = "Likes \"quotes\", tabs\tand emoji \xF0\x9F\x98\x80";
    prefs.kesto_name = "Mochi";
    prefs.muted = true;
    prefs.sound_effects_enabled = false;
    prefs.voice_profile = "robot_m2";
    prefs.personality_style = "heart";
    prefs.communication_style = "slang";
    prefs.mic_input_device_id = "mic-1";
    prefs.speaker_output_device_id = std::nullopt;
    prefs.output_volume = 0.35;
    prefs.speech_rate = 1.25;
    prefs.auto_start = true;
    ASSERT_TRUE(db::complete_onboarding(conn(), clock_, prefs));
    ASSERT_TRUE(db::save_settings(conn(), clock_, {false, 1.5, 0.8}, -40, 700, 320, 400));

    // The profile is loaded, changed field by field, and persisted. The export then sees values
    // that only a restore which copies the profile faithfully could bring back.
    auto p = db::load_profile(conn()).value();
    p.bond_level = 5;  // a small bond must come back as it was
    p.level = 4;
    p.level_xp = 77;
    p.conversation_count = 31;
    p.active_days = 6;
    p.milestone_data = {"alive_1d", "alive_7d", "celebrated_alive_7d"};
    p.mood = "proud";
    p.hunger = 42;
    p.energy = 17;
    p.growth_stage = "growing";
    p.activity_state = "feeding";
    p.activity_until = "2026-02-01T09:30:40+00:00";
    p.feed_cooldown_until = "2026-02-01T09:32:00+00:00";
    p.wake_pending = true;
    p.last_wellness_nudge_at = "2026-02-01T08:00:00+00:00";
    db::sync_level_fields(p);
    ASSERT_TRUE(db::persist_profile(conn(), p));

    ASSERT_TRUE(db::append_message(conn(), clock_, "user", "halo\nline two", "thinking"));
    // Gives the second message a later created_at than the first.
    clock_.advance(std::chrono::milliseconds(1500));
    ASSERT_TRUE(db::append_message(conn(), clock_, "assistant", "Hai! \xE2\x9C\xA8 /slash\\", "happy"));
    // After this delete, ids 2 and 3 remain, which is why two messages are expected below. The
    // restore must keep the ids as exported rather than renumber them.
    ASSERT_TRUE(conn().execute("DELETE FROM messages WHERE id = 1"));  // ids keep their gaps
    ASSERT_TRUE(db::append_message(conn(), clock_, "assistant", "third", "proud"));
    ASSERT_TRUE(db::insert_memory(conn(), clock_, "identity", "User name: Dewi", 0.95));
    ASSERT_TRUE(db::insert_memory(conn(), clock_, "habit_topic_music", "music", 0.7));
    ASSERT_TRUE(db::insert_memory(conn(), clock_, "preference", "likes tea", 1.0));
  }

  FakeClock clock_;
  TempDb db_;
};

TEST_F(Backup, RoundTripThroughResetRestoresEverything) {
  populate();
  const auto config = db::load_app_config(conn()).value();
  const auto settings = db::load_settings(conn()).value();
  const auto profile = db::load_profile(conn()).value();
  const auto messages = db::recent_messages(conn(), 1000).value();
  const auto facts = memory_rows(conn());
  ASSERT_EQ(messages.size(), 2u);
  ASSERT_EQ(facts.size(), 3u);

  auto text = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_TRUE(text) << text.error();

  // Moving the clock before reset makes the import's "now" differ from the export's. The settings'
  // updated_at can then be seen to be stamped at import.
  clock_.advance(std::chrono::minutes(5));
  ASSERT_TRUE(db::reset_local_account(conn(), clock_));
  ASSERT_EQ(count(conn(), "messages"), 0);

  auto imported = db::import_local_backup(conn(), clock_, *text);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_TRUE(conn().autocommit());

  EXPECT_EQ(db::load_app_config(conn()).value(), config);
  auto restored_settings = db::load_settings(conn()).value();
  EXPECT_EQ(restored_settings.updated_at, models::now_iso(clock_));
  // Copying the old stamp across lets the remaining settings fields be compared in one equality.
  restored_settings.updated_at = settings.updated_at;
  EXPECT_EQ(restored_settings, settings);
  const auto restored_profile = db::load_profile(conn()).value();
  EXPECT_EQ(restored_profile, profile);
  EXPECT_EQ(restored_profile.bond_level, 5u);
  EXPECT_EQ(db::recent_messages(conn(), 1000).value(), messages);
  EXPECT_EQ(memory_rows(conn()), facts);
}

TEST_F(Backup, TextShape) {
  auto text = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_TRUE(text) << text.error();
  // The prefix is 15 characters long, which is why later tests cut the text at 15.
  ASSERT_TRUE(text->starts_with("TAVIZO_BACKUP::"));
  EXPECT_EQ(text->find_first_of("\r\n \t"), std::string::npos);

  auto envelope_json = text::base64_decode(text->substr(15));
  ASSERT_TRUE(envelope_json);
  EXPECT_TRUE(envelope_json->starts_with("{\"format\":\"tavizo-backup-v1\",\"nonce_b64\":\""));
  const auto opened = open_text(*text);
  // A 16-byte nonce encodes to 24 base64 characters: five full groups of three bytes, plus one
  // byte padded to a fourth group of four characters, gives six groups.
  EXPECT_EQ(opened.envelope.nonce_b64.size(), 24u);
  EXPECT_EQ(opened.envelope.checksum_hex, db::sha256_hex(opened.plain));
  // The keystream XOR keeps the length, so the cipher holds as many bytes as the plain content.
  EXPECT_EQ(text::base64_decode(opened.envelope.cipher_b64)->size(), opened.plain.size());
  // A fresh store exports language "id", its default, first among the config fields.
  EXPECT_TRUE(opened.plain.starts_with("{\"format\":\"tavizo-backup-v1\",\"created_at\":\"" + models::now_iso(clock_) +
                                       "\",\"config\":{\"language\":\"id\""))
      << opened.plain;
  // An empty store still exports, with empty lists.
  EXPECT_TRUE(opened.plain.ends_with(",\"messages\":[],\"memories\":[]}")) << opened.plain;
}

TEST_F(Backup, EachExportTakesAFreshNonce) {
  populate();
  // Each call takes the next counter value. The two exports below therefore take before + 1 and
  // before + 2, in that order.
  const uint64_t before = db::take_backup_nonce_counter();
  auto first = db::export_local_backup(conn(), clock_, loaded_profile());
  auto second = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  const auto a = open_text(*first);
  const auto b = open_text(*second);
  // Same clock, same content: only the counter value differs.
  EXPECT_EQ(a.plain, b.plain);
  const int64_t t = db::backup_nonce_time(clock_.now());
  EXPECT_EQ(text::base64_decode(a.envelope.nonce_b64).value(), db::derive_backup_nonce(before + 1, t));
  EXPECT_EQ(text::base64_decode(b.envelope.nonce_b64).value(), db::derive_backup_nonce(before + 2, t));
  EXPECT_NE(a.envelope.cipher_b64, b.envelope.cipher_b64);
}

TEST_F(Backup, ExportStopsAtTheFirstErrorButKeepsTheRefresh) {
  // Dropping the facts table makes the export fail at the fact read, after the profile source has
  // already run.
  ASSERT_TRUE(conn().exec("DROP TABLE memories"));
  int refreshed = 0;
  auto text = db::export_local_backup(conn(), clock_, [&](db::Connection& c) -> base::Result<models::VoxaProfile> {
    ++refreshed;
    auto p = db::load_profile(c).value();
    p.hunger = 12;
    if (auto s = db::persist_profile(c, p); !s) return std::unexpected(s.error());
    return p;
  });
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().text.find("no such table: memories"), std::string::npos) << text.error();
  // The source ran once, and the hunger it persisted (12) stays after the failure: the export does
  // not roll back what the source wrote.
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(db::load_profile(conn()).value().hunger, 12u);

  // A failing preference read comes before the refresh.
  ASSERT_TRUE(conn().exec("DELETE FROM settings"));
  EXPECT_FALSE(db::export_local_backup(conn(), clock_, [&](db::Connection& c) {
    ++refreshed;
    return db::load_profile(c);
  }));
  EXPECT_EQ(refreshed, 1);
}

TEST_F(Backup, ExportRefusesWhatTheImportWouldRefuse) {
  // One message whose length puts the envelope right at the import's 20 MiB bound.
  auto blob = db::collect_backup_blob(conn(), clock_, loaded_profile()).value();
  blob.messages.push_back({1, "user", "", "idle", models::now_iso(clock_)});
  std::string plain;
  db::write_json(plain, blob);
  std::string bare_envelope;
  db::BackupEnvelope empty;
  empty.nonce_b64 = std::string(24, 'A');
  empty.checksum_hex = std::string(64, '0');
  db::write_json(bare_envelope, empty);
  // The envelope bound counts decoded JSON bytes. Subtracting the JSON of an envelope with an
  // empty cipher leaves room for cipher_b64's base64 text, and /4*3 turns those characters into
  // the cipher bytes they can hold. The cipher is as long as the plain JSON, and each 'x' in a
  // message adds exactly one byte to that JSON, so `largest` is the content length that just fits.
  const size_t room = (db::kMaxBackupPayloadBytes - bare_envelope.size()) / 4 * 3;
  const size_t largest = room - plain.size();

  blob.messages[0].content.assign(largest, 'x');
  auto text = db::encode_backup_text(blob, clock_);
  ASSERT_TRUE(text) << text.error();
  const auto envelope_size = text::base64_decode(std::string_view(*text).substr(15))->size();
  EXPECT_LE(envelope_size, db::kMaxBackupPayloadBytes);
  // Base64 grows in steps of four characters, so the fullest text lands within four bytes of the
  // bound.
  EXPECT_GT(envelope_size, db::kMaxBackupPayloadBytes - 4);
  auto back = db::prepare_backup_import(*text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->messages.at(0).content.size(), largest);

  // One more byte needs another base64 group, which passes the bound. The export refuses it with
  // the same message that ContentPastTheBoundIsRefused expects, so it never writes text the import
  // would refuse.
  blob.messages[0].content.push_back('x');
  text = db::encode_backup_text(blob, clock_);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "backup is too large: the local data exceeds the 20 MiB backup limit");
}

// The content written straight from the rows is the JSON of the blob the
// rows read into, byte for byte: read on this connection alone, and in a
// transaction that holds the write lock on the write-ahead log, where a long
// history is read in shares on connections of their own.
TEST_F(Backup, ContentFromTheRowsIsTheBlobsJson) {
  // The durable journal gives the write-ahead log that the test's opening comment relies on.
  ASSERT_TRUE(db::use_durable_journal(conn()));
  populate();
  // Sixty thousand generated messages cycle through five contents: quotes, a backslash, a line
  // break and control character 1; an empty text; multi-byte characters; and plain numbered text.
  // A deleted id range leaves a hole, and a negative id sits before all the others.
  ASSERT_TRUE(conn().exec(R"SQL(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)
    INSERT INTO messages (role, content, emotion, created_at)
    SELECT CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END,
           CASE i % 5 WHEN 0 THEN 'kutip " miring \ baris' || char(10) || char(1) WHEN 1 THEN ''
                      WHEN 2 THEN 'kopi ' || char(10024) || char(128512) ELSE 'pesan ' || i END,
           'happy', '2026-01-01T00:00:00Z' FROM n;
    DELETE FROM messages WHERE id BETWEEN 20000 AND 31000;
    INSERT INTO messages (id, role, content, emotion, created_at) VALUES (-7, 'user', 'dulu', 'idle', 't');)SQL"));
  // Each check compares the content written straight from the rows with write_json of the
  // collected blob, byte for byte. It is run once on this connection alone and once inside a
  // transaction, where the test's opening comment says the history is read in shares.
  const auto expect_the_blobs_json = [&](const std::string& what) {
    std::string blob;
    db::write_json(blob, db::collect_backup_blob(conn(), clock_, loaded_profile()).value());
    auto alone = db::collect_backup_content(conn(), clock_, loaded_profile());
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_TRUE(*alone == blob) << what << ", on this connection";
    auto locked = db::in_transaction(
        conn(), [&](db::Connection& c) { return db::collect_backup_content(c, clock_, loaded_profile()); });
    ASSERT_TRUE(locked) << locked.error();
    EXPECT_TRUE(*locked == blob) << what << ", in shares";
  };
  expect_the_blobs_json("ids spread evenly");

  // A row that cannot be read fails the export as it fails the blob, in whichever share it lies.
  ASSERT_TRUE(conn().exec("UPDATE messages SET content = x'00ff' WHERE id = 50000"));
  const auto blob_error = db::collect_backup_blob(conn(), clock_, loaded_profile()).error().text;
  EXPECT_EQ(db::collect_backup_content(conn(), clock_, loaded_profile()).error().text, blob_error);
  auto failed = db::in_transaction(
      conn(), [&](db::Connection& c) { return db::collect_backup_content(c, clock_, loaded_profile()); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, blob_error);
  // Restores a readable text so the last check below runs on good rows.
  ASSERT_TRUE(conn().exec("UPDATE messages SET content = 'lagi' WHERE id = 50000"));

  // Shares of ids with nothing in them.
  ASSERT_TRUE(
      conn().exec("INSERT INTO messages (id, role, content, emotion, created_at) VALUES (4000000, 'user', 'jauh', "
                  "'idle', 't')"));
  expect_the_blobs_json("one id far ahead");
}

// A history past the bound is refused before it is all written out.
TEST_F(Backup, ContentPastTheBoundIsRefused) {
  // A single message larger than the whole payload bound is enough to push the export past it.
  ASSERT_TRUE(db::append_message(conn(), clock_, "user", std::string(db::kMaxBackupPayloadBytes, 'x'), "idle"));
  auto text = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "backup is too large: the local data exceeds the 20 MiB backup limit");
}

TEST_F(Backup, NonFiniteStoredNumbersStillExportImportably) {
  // 9e999 and -9e999 overflow to infinities when SQLite reads them, and JSON has no such numbers.
  // The export must still write text that imports.
  ASSERT_TRUE(conn().exec("UPDATE settings SET scale = 9e999, opacity = -9e999"));
  ASSERT_TRUE(
      conn().exec("INSERT INTO memories (memory_type, content, importance_score, created_at, updated_at)"
                  " VALUES ('identity', 'x', 9e999, '', '')"));
  auto text = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_TRUE(text) << text.error();
  ASSERT_TRUE(db::import_local_backup(conn(), clock_, *text));
  const auto settings = db::load_settings(conn()).value();
  // These are the same values that RestoreChecksAndClampsValues shows for out-of-range scale and
  // opacity. The infinite importance ends up capped at 1.0.
  EXPECT_EQ(settings.scale, 2.2);
  EXPECT_EQ(settings.opacity, 0.35);
  EXPECT_EQ(memory_rows(conn()).at(0).importance, 1.0);
}

TEST_F(Backup, NoCountBoundOnMessagesOrFacts) {
  auto blob = db::collect_backup_blob(conn(), clock_, loaded_profile()).value();
  // 5001 messages and 4001 facts: the import takes every row, as the counts below confirm, with no
  // cap on how many there are.
  for (int64_t id = 1; id <= 5001; ++id) blob.messages.push_back({id, "user", "m", "idle", ""});
  for (int i = 0; i < 4001; ++i) blob.memories.push_back({"preference", "f", 0.5, "", ""});
  auto text = db::encode_backup_text(blob, clock_);
  ASSERT_TRUE(text) << text.error();
  auto imported = db::import_local_backup(conn(), clock_, *text);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(count(conn(), "messages"), 5001);
  EXPECT_EQ(count(conn(), "memories"), 4001);
}

TEST_F(Backup, ImportRefusalsInOrderChangeNothing) {
  populate();
  auto good = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_TRUE(good);
  const auto opened = open_text(*good);
  const std::string body = good->substr(15);

  auto with = [&](auto change) {
    auto e = opened.envelope;
    change(e);
    return envelope_text(e);
  };
  auto b64 = [](const std::string& bytes) { return text::base64_encode(bytes); };
  const std::string nonce16 = "0123456789abcdef";

  struct Case {
    std::string name, text, error;
  };
  // A text of exactly kMaxBackupTextBytes passes the size check and fails the format check next,
  // while one byte more fails on size. The cases are listed in the order the import checks them.
  std::string exact(db::kMaxBackupTextBytes, '!');
  // "blank" includes an em space (U+2003) and still counts as empty. The b64 cases have no prefix,
  // which the import accepts, so they reach the envelope checks. "envelope empty" is the prefix
  // with nothing after it.
  const std::vector<Case> cases = {
      {"empty", "", "backup file is empty"},
      {"blank", " \n\t\xE2\x80\x83 ", "backup file is empty"},
      {"exactly at the bound", exact, "backup file format is invalid"},
      {"one byte over", exact + "!", "backup file is too large"},
      {"lower-case prefix", "tavizo_backup::" + body, "backup file format is invalid"},
      {"line break inside", "TAVIZO_BACKUP::" + body.substr(0, 40) + "\n" + body.substr(40),
       "backup file format is invalid"},
      {"url-safe alphabet", "TAVIZO_BACKUP::" + std::string("-_-_"), "backup file format is invalid"},
      {"envelope over 20 MiB", b64(std::string(db::kMaxBackupPayloadBytes + 1, ' ')), "backup payload is too large"},
      {"envelope not json", b64("not json"), "backup envelope is invalid"},
      {"envelope empty", "TAVIZO_BACKUP::", "backup envelope is invalid"},
      {"envelope key missing", b64("{\"format\":\"tavizo-backup-v1\",\"nonce_b64\":\"\",\"checksum_hex\":\"\"}"),
       "backup envelope is invalid"},
      {"envelope wrong type", b64("{\"format\":1,\"nonce_b64\":\"\",\"checksum_hex\":\"\",\"cipher_b64\":\"\"}"),
       "backup envelope is invalid"},
      {"envelope duplicate key",
       b64("{\"format\":\"tavizo-backup-v1\",\"format\":\"tavizo-backup-v1\",\"nonce_b64\":\"\","
           "\"checksum_hex\":\"\",\"cipher_b64\":\"\"}"),
       "backup envelope is invalid"},
      {"envelope trailing data", b64(std::string(text::base64_decode(body).value()) + " x"),
       "backup envelope is invalid"},
      {"version capitalised", with([](auto& e) { e.format = "Tavizo-backup-v1"; }), "backup version is not supported"},
      {"version v2", with([](auto& e) { e.format = "tavizo-backup-v2"; }), "backup version is not supported"},
      {"nonce not base64", with([](auto& e) { e.nonce_b64 = "not base64!"; }), "backup nonce is invalid"},
      {"nonce 15 bytes", with([&](auto& e) { e.nonce_b64 = b64(nonce16.substr(1)); }),
       "backup nonce length is invalid"},
      {"nonce 17 bytes", with([&](auto& e) { e.nonce_b64 = b64(nonce16 + "x"); }), "backup nonce length is invalid"},
      {"cipher not base64", with([](auto& e) { e.cipher_b64 += "="; }), "backup payload is invalid"},
      {"checksum of 63 digits", with([](auto& e) { e.checksum_hex.pop_back(); }), "backup checksum mismatch"},
      {"checksum other", with([](auto& e) { e.checksum_hex = db::sha256_hex("other"); }), "backup checksum mismatch"},
      {"cipher changed", with([](auto& e) { e.cipher_b64[0] = e.cipher_b64[0] == 'A' ? 'B' : 'A'; }),
       "backup checksum mismatch"},
      {"content not a blob", envelope_text(seal("{\"format\":\"tavizo-backup-v1\"}")), "backup content cannot be read"},
      {"content not json", envelope_text(seal("garbage")), "backup content cannot be read"},
      {"content blob format", envelope_text(seal([&] {
         // The first 28 characters are the opening brace and the format member. Swapping in "v0"
         // and resealing with a correct checksum lets only the content's own format check fail.
         std::string plain = opened.plain;
         plain.replace(0, 28, "{\"format\":\"tavizo-backup-v0\"");
         return plain;
       }())),
       "backup format mismatch"},
  };

  // After each refusal no transaction is left open, and after all of them the store is unchanged.
  const auto before = store_snapshot(conn());
  for (const auto& c : cases) {
    auto result = db::import_local_backup(conn(), clock_, c.text);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_TRUE(conn().autocommit()) << c.name;
  }
  EXPECT_EQ(store_snapshot(conn()), before);
}

TEST_F(Backup, ImportAcceptsTheLenientForms) {
  populate();
  auto good = db::export_local_backup(conn(), clock_, loaded_profile());
  ASSERT_TRUE(good);
  const auto opened = open_text(*good);
  std::string upper = opened.envelope.checksum_hex;
  // The checksum is given in upper case to show that its digits are compared without regard to
  // case.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  auto e = opened.envelope;
  e.format = "  tavizo-backup-v1 ";
  e.checksum_hex = " " + upper + " ";
  e.nonce_b64 = " " + e.nonce_b64;
  // In array form the envelope lists format, nonce, checksum and cipher in that order, here with a
  // fifth element that must be refused.
  std::string array_form =
      "[\"" + e.format + "\",\"" + e.nonce_b64 + "\",\"" + e.checksum_hex + "\",\"" + e.cipher_b64 + "\",\"extra\"]";
  // In object form the keys may come in any order, and an unknown key holding nested values is
  // skipped.
  std::string object_extra = "{\"zzz\":{\"nested\":[1,2]},\"cipher_b64\":\"" + e.cipher_b64 + "\",\"checksum_hex\":\"" +
                             e.checksum_hex + "\",\"nonce_b64\":\"" + e.nonce_b64 + "\",\"format\":\"" + e.format +
                             "\"}";
  const std::vector<std::string> texts = {
      *good,
      good->substr(15),                   // no prefix
      "\r\n  " + *good + " \n",           // surrounding white space
      envelope_text(e),                   // upper-case checksum, trimmed fields
      text::base64_encode(object_extra),  // keys in any order, extra key ignored
  };
  for (const auto& t : texts) {
    auto result = db::import_local_backup(conn(), clock_, t);
    EXPECT_TRUE(result) << result.error();
  }
  // An array must hold exactly the four values.
  EXPECT_EQ(db::import_local_backup(conn(), clock_, text::base64_encode(array_form)).error(),
            "backup envelope is invalid");
  // Removes the eight characters of the trailing element, leaving exactly four values, which the
  // import accepts.
  array_form.erase(array_form.rfind(",\"extra\""), 8);
  EXPECT_TRUE(db::import_local_backup(conn(), clock_, text::base64_encode(array_form)));
}

TEST_F(Backup, FailedRestoreLeavesTheStoreAsItWas) {
  populate();
  auto blob = db::prepare_backup_import(db::export_local_backup(conn(), clock_, loaded_profile()).value());
  ASSERT_TRUE(blob);
  ASSERT_TRUE(db::append_message(conn(), clock_, "user", "after export", "thinking"));
  const auto before = store_snapshot(conn());

  // The duplicate id makes the message insert fail after the config has already been changed in
  // the same restore. That the old name survives shows the whole restore rolls back as one.
  blob->messages.push_back(blob->messages.front());  // the same id twice
  blob->config.kesto_name = "Changed";
  auto restored = db::restore_backup(conn(), clock_, *blob);
  ASSERT_FALSE(restored);
  EXPECT_NE(restored.error().text.find("UNIQUE constraint failed"), std::string::npos) << restored.error();
  EXPECT_TRUE(conn().autocommit());
  EXPECT_EQ(store_snapshot(conn()), before);

  // The next command works normally, in and out of transactions.
  EXPECT_TRUE(db::append_message(conn(), clock_, "user", "still here", "thinking"));
  // Without the duplicate, the same blob restores, and the changed name is then kept.
  blob->messages.pop_back();
  EXPECT_TRUE(db::restore_backup(conn(), clock_, *blob));
  EXPECT_EQ(db::load_app_config(conn()).value().kesto_name, "Changed");
}

TEST_F(Backup, RestoreChecksAndClampsValues) {
  db::BackupBlob blob;
  blob.created_at = "x";
  auto& w = blob.settings;
  w.width = 150;
  w.height = 206;
  w.scale = 9;
  w.opacity = 0;
  auto& c = blob.config;
  c.language = "EN";
  c.user_name = "  Dewi  ";
  c.user_about = "   ";
  c.kesto_name = " kesto ";
  c.voice_profile = " ROBOT_M2 ";
  c.personality_style = "playful";
  c.communication_style = "FORMAL";
  c.mic_input_device_id = "  mic-1  ";
  c.speaker_output_device_id = std::string(300, 's');
  c.output_volume = 1.7;
  c.speech_rate = 0.5;
  auto& p = blob.profile;
  p.created_at = "2025-12-01T00:00:00+00:00";
  p.days_alive = 0;
  p.bond_level = 7;
  p.level = 0;
  p.level_xp = 3'000'000'000u;
  p.active_days = 0;
  p.last_seen_at = "  ";
  p.last_hunger_at = "";
  p.last_energy_at = "2026-01-31T00:00:00+00:00";
  p.last_nudge_at = "";
  p.active_session_started_at = " ";
  p.last_level_decay_at = "";
  p.last_wellness_nudge_at = "";
  p.mood = " Happy ";
  p.hunger = 130;
  p.energy = 101;
  p.growth_stage = "  ";
  p.activity_state = " Feeding ";
  p.activity_until = "2026-02-01T09:31:00+00:00";
  p.milestone_data = {};
  // Of these, only ids 10, 14 and 1<<52 survive. A blank role, blank content, the "system" role
  // and ids past 1<<52 drop the row; fields are trimmed, and an unknown emotion becomes idle.
  blob.messages = {
      {10, " user ", " hello ", " happy ", " 2026-01-01T00:00:00+00:00 "},
      {11, "  ", "blank role", "idle", ""},
      {12, "assistant", "  ", "idle", ""},
      {13, "system", "not a chat role", "idle", ""},
      {14, "assistant", "odd emotion", "dancing", ""},
      {int64_t{1} << 52, "user", "largest id kept", "idle", ""},
      {(int64_t{1} << 52) + 1, "user", "id past the bound", "idle", ""},
      {INT64_MAX, "user", "id that would fill the table", "idle", ""},
  };
  // Types and contents are trimmed and scores clamped into 0 to 1. A blank type or a blank content
  // drops the fact.
  blob.memories = {
      {" identity ", " name ", -0.3, " a ", " b "},
      {"preference", "strong", 1.7, "", ""},
      {"  ", "no type", 0.5, "", ""},
      {"preference", " ", 0.5, "", ""},
  };

  // A play-window row written before the restore lets the test show that the restore leaves the
  // table alone.
  ASSERT_TRUE(
      conn().execute("INSERT INTO action_rate_limits (action, window_started_at, window_count) "
                     "VALUES ('play', ?1, 3)",
                     models::now_iso(clock_)));
  ASSERT_TRUE(db::restore_backup(conn(), clock_, blob));
  const std::string now = models::now_iso(clock_);

  // Reads the first row of `sql` as text, with NULL shown as "<null>", so whole rows compare as
  // string lists.
  auto row = [&](const std::string& sql) {
    auto stmt = conn().prepare(sql);
    EXPECT_TRUE(stmt && stmt->step().value_or(false)) << sql;
    std::vector<std::string> out;
    for (int i = 0; stmt && i < stmt->column_count(); ++i) out.push_back(stmt->is_null(i) ? "<null>" : stmt->text(i));
    return out;
  };
  EXPECT_EQ(row("SELECT width, height, scale, opacity, language, user_name, user_about, kesto_name, "
                "voice_profile, personality_style, communication_style, mic_input_device_id, "
                "length(speaker_output_device_id), output_volume, speech_rate, updated_at FROM settings"),
            (std::vector<std::string>{"200", "206", "2.2", "0.35", "id", "Dewi", "<null>", "kesto", "robot_m2",
                                      "balance", "formal", "mic-1", "240", "1.0", "0.75", now}));
  EXPECT_EQ(row("SELECT created_at, days_alive, bond_level, level, level_xp, active_days, last_seen_at, "
                "last_hunger_at, last_energy_at, last_nudge_at, active_session_started_at, last_level_decay_at, "
                "last_wellness_nudge_at, mood, hunger, energy, growth_stage, activity_state, activity_until, "
                "milestone_data FROM voxa_profile"),
            (std::vector<std::string>{"2025-12-01T00:00:00+00:00",
                                      "1",
                                      "7",
                                      "1",
                                      "2000000000",
                                      "1",
                                      now,
                                      now,
                                      "2026-01-31T00:00:00+00:00",
                                      now,
                                      now,
                                      now,
                                      "",
                                      "happy",
                                      "100",
                                      "100",
                                      "newborn",
                                      "feeding",
                                      "2026-02-01T09:31:00+00:00",
                                      "[]"}));
  const auto messages = db::recent_messages(conn(), 100).value();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], (models::ChatMessage{10, "user", "hello", "happy", "2026-01-01T00:00:00+00:00"}));
  EXPECT_EQ(messages[1], (models::ChatMessage{14, "assistant", "odd emotion", "idle", ""}));
  EXPECT_EQ(messages[2].id, int64_t{1} << 52);
  // The companion can still talk after the import.
  auto next = db::append_message(conn(), clock_, "user", "after import", "idle");
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->id, (int64_t{1} << 52) + 1);
  // Removes the probe message so that only restored rows remain.
  ASSERT_TRUE(conn().execute("DELETE FROM messages WHERE id = ?1", next->id));
  EXPECT_EQ(memory_rows(conn()),
            (std::vector<MemoryRow>{{"identity", "name", 0.0, "a", "b"}, {"preference", "strong", 1.0, "", ""}}));
  // The play window is not part of a backup.
  EXPECT_EQ(count(conn(), "action_rate_limits"), 1);

  // Bond: values up to 100 are kept as they are, larger ones capped.
  for (auto [given, stored] : {std::pair{0u, 0u}, {10u, 10u}, {11u, 11u}, {100u, 100u}, {150u, 100u}}) {
    blob.profile.bond_level = given;
    ASSERT_TRUE(db::restore_backup(conn(), clock_, blob));
    EXPECT_EQ(row("SELECT bond_level FROM voxa_profile")[0], std::to_string(stored)) << given;
  }
  // Activities outside the three end up idle with no end; unknown moods idle.
  blob.profile.activity_state = "dancing";
  blob.profile.mood = "listening";
  blob.config.language = "en";
  blob.config.voice_profile = "calm";
  blob.config.mic_input_device_id = "   ";
  ASSERT_TRUE(db::restore_backup(conn(), clock_, blob));
  EXPECT_EQ(row("SELECT activity_state, activity_until, mood FROM voxa_profile"),
            (std::vector<std::string>{"idle", "", "idle"}));
  EXPECT_EQ(row("SELECT language, voice_profile, mic_input_device_id FROM settings"),
            (std::vector<std::string>{"en", "robot_f1", "<null>"}));
}

TEST_F(Backup, RestoreSeedsMissingRows) {
  populate();
  auto blob = db::prepare_backup_import(db::export_local_backup(conn(), clock_, loaded_profile()).value());
  ASSERT_TRUE(blob);
  // With both single-row tables emptied, the restore must insert the rows rather than update them.
  ASSERT_TRUE(conn().exec("DELETE FROM settings; DELETE FROM voxa_profile;"));
  ASSERT_TRUE(db::restore_backup(conn(), clock_, *blob));
  EXPECT_EQ(db::load_app_config(conn()).value(), blob->config);
  EXPECT_EQ(db::load_profile(conn()).value(), blob->profile);
}

TEST_F(Backup, ResetGivesANewbornAndClearsThePlayWindow) {
  populate();
  const auto last_id = db::recent_messages(conn(), 1).value().back().id;
  ASSERT_TRUE(
      conn().execute("INSERT INTO action_rate_limits (action, window_started_at, window_count) "
                     "VALUES ('play', ?1, 3)",
                     models::now_iso(clock_)));
  // Thirty hours later, so the newborn's created_at clearly differs from the populated store's.
  clock_.advance(std::chrono::hours(30));
  ASSERT_TRUE(db::reset_local_account(conn(), clock_));
  EXPECT_TRUE(conn().autocommit());

  const auto config = db::load_app_config(conn()).value();
  EXPECT_FALSE(config.onboarding_completed);
  EXPECT_EQ(config, models::AppConfig{});
  const auto profile = db::load_profile(conn()).value();
  EXPECT_EQ(profile.milestone_data, std::vector<std::string>{"alive_1d"});
  EXPECT_EQ(profile.created_at, models::now_iso(clock_));
  EXPECT_EQ(profile.bond_level, 0u);
  EXPECT_EQ(profile.level, 1u);
  EXPECT_EQ(count(conn(), "messages"), 0);
  EXPECT_EQ(count(conn(), "memories"), 0);
  EXPECT_EQ(count(conn(), "action_rate_limits"), 0);
  // Ids are never reused.
  EXPECT_GT(db::append_message(conn(), clock_, "user", "hi", "thinking").value().id, last_id);
}

TEST_F(Backup, FailedResetRollsBack) {
  populate();
  // The trigger aborts every delete from memories, so the reset fails partway after other tables
  // have changed. The snapshot shows all of it rolled back, and the connection still takes writes
  // afterwards.
  ASSERT_TRUE(conn().exec(
      "CREATE TRIGGER keep_facts BEFORE DELETE ON memories BEGIN SELECT RAISE(ABORT, 'facts are kept'); END;"));
  const auto before = store_snapshot(conn());
  auto reset = db::reset_local_account(conn(), clock_);
  ASSERT_FALSE(reset);
  EXPECT_NE(reset.error().text.find("facts are kept"), std::string::npos) << reset.error();
  EXPECT_TRUE(conn().autocommit());
  EXPECT_EQ(store_snapshot(conn()), before);
  EXPECT_TRUE(db::append_message(conn(), clock_, "user", "next", "thinking"));
}

}  // namespace
