// The backup content is read straight into its records when it is in the
// export's own form, and by the general JSON reader otherwise. These tests
// hold the two to the same result: for every text the direct reader accepts,
// the general reader gives the same blob; what it does not accept goes to the
// general reader, so the errors and what is restored stay that reader's.

#include "db/backup_content.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/backup.hpp"
#include "db/backup_codec.hpp"
#include "db/messages.hpp"
#include "support/backup_text.hpp"
#include "support/fake_clock.hpp"
#include "support/sample_records.hpp"
#include "support/store_snapshot.hpp"
#include "support/temp_db.hpp"
#include "text/base64.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::store_snapshot;
using testing_support::TempDb;

// Placeholders in the template blob, each written once, as plain JSON.
constexpr std::string_view kTextSlot = "\"@text@\"";
constexpr std::string_view kIdSlot = "777777";
constexpr std::string_view kScoreSlot = "0.123456";

db::BackupBlob sample_blob() {
  db::BackupBlob blob;
  blob.created_at = "2026-02-01T09:30:00+00:00";
  blob.config.user_name = "Dewi \"D\" \\ \xF0\x9F\x98\x80";
  blob.config.user_about = std::nullopt;
  blob.config.output_volume = 0.35;
  blob.settings.updated_at = "2026-02-01T09:00:00+00:00";
  blob.settings.scale = 1.25;
  blob.profile = testing_support::sample_profile();
  blob.messages = {
      {1, "user", "halo", "happy", "2026-01-01T00:00:00+00:00"},
      {777777, "assistant", "@text@", "idle", "2026-01-01T00:00:01+00:00"},
      {780000, "user", "quote \" backslash \\ tab\t nul", std::string("thinking"), "t"},
  };
  blob.messages[2].content += '\0';
  blob.memories = {
      {"identity", "User name: Dewi", 0.123456, "a", "b"},
      {"preference", "likes tea \xE2\x9C\xA8", 1.0, "c", "d"},
  };
  return blob;
}

std::string written(const db::BackupBlob& blob) {
  std::string out;
  db::write_json(out, blob);
  return out;
}

std::string replaced(std::string s, std::string_view slot, std::string_view with) {
  const auto at = s.find(slot);
  EXPECT_NE(at, std::string::npos) << slot;
  if (at != std::string::npos) s.replace(at, slot.size(), with);
  return s;
}

// Whatever the direct reader gives, the general reader gives too; and the
// reader the import uses gives the general reader's result.
void expect_same_reading(const std::string& content, const std::string& name, bool also_the_imports = true) {
  const auto direct = db::read_canonical_backup_content(content);
  const auto general = db::read_backup_content_generally(content);
  if (direct) {
    ASSERT_TRUE(general) << name << ": the direct reader accepted what the general one refuses: " << general.error();
    EXPECT_TRUE(*direct == *general) << name;
  }
  if (!also_the_imports) return;
  const auto used = db::read_backup_content(content);
  ASSERT_EQ(used.has_value(), general.has_value()) << name;
  if (used) {
    EXPECT_TRUE(*used == *general) << name;
  } else {
    EXPECT_EQ(used.error().text, general.error().text) << name;
  }
}

// Whatever the direct reader gives, the general reader gives too (the
// general reader is only asked when the direct one accepted the text).
void expect_direct_reading_agrees(const std::string& content, const std::string& name) {
  const auto direct = db::read_canonical_backup_content(content);
  if (!direct) return;
  const auto general = db::read_backup_content_generally(content);
  ASSERT_TRUE(general) << name << ": the direct reader accepted what the general one refuses: " << general.error();
  EXPECT_TRUE(*direct == *general) << name;
}

TEST(BackupContent, TheExportsOwnFormIsReadDirectlyAndAsTheGeneralReaderReadsIt) {
  const db::BackupBlob blob = sample_blob();
  const std::string content = written(blob);
  auto direct = db::read_canonical_backup_content(content);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(*direct == blob);
  EXPECT_TRUE(*direct == db::read_backup_content_generally(content).value());

  db::BackupBlob empty;
  empty.profile = testing_support::sample_profile();
  ASSERT_TRUE(db::read_canonical_backup_content(written(empty)));
  EXPECT_TRUE(*db::read_canonical_backup_content(written(empty)) == empty);
}

TEST(BackupContent, TextsNumbersAndEscapesReadAsTheGeneralReaderReadsThem) {
  const std::string base = written(sample_blob());
  struct Case {
    std::string_view slot;
    std::string json;  // what stands in the slot
    bool direct;       // the direct reader reads it (else it leaves it to the general reader)
  };
  const std::vector<Case> cases = {
      // Texts: the export writes most of these; the rest a hand-edited backup may hold.
      {kTextSlot, R"("")", true},
      {kTextSlot, R"("quote \" backslash \\ slash \/")", true},
      {kTextSlot, R"("\b\f\n\r\t")", true},
      {kTextSlot, R"("nul \u0000 and \u001f")", true},
      {kTextSlot, R"("\u00e9 \u00E9 \u20AC \uffff")", true},
      {kTextSlot, R"("pair \ud83d\ude00 \uD83D\uDE00")", true},
      {kTextSlot, "\"raw \xF0\x9F\x98\x80 \xE2\x9C\xA8 \xC3\xA9 \xEF\xBF\xBD \xF4\x8F\xBF\xBF del \x7f\"", true},
      {kTextSlot, R"("lone high \ud83d")", false},
      {kTextSlot, R"("lone high \ud83d then text")", false},
      {kTextSlot, R"("high then plain \ud83d\u0041")", false},
      {kTextSlot, R"("lone low \ude00")", false},
      {kTextSlot, R"("bad escape \x41")", false},
      {kTextSlot, R"("short \u12")", false},
      {kTextSlot, R"("not hex \u12G4")", false},
      {kTextSlot, "\"raw control \x01\"", false},
      {kTextSlot, "\"raw line\nbreak\"", false},
      {kTextSlot, "\"broken \xFF\"", false},
      {kTextSlot, "\"cut \xC3\"", false},
      {kTextSlot, "\"overlong \xC0\xAF\"", false},
      {kTextSlot, "\"overlong \xE0\x80\xAF\"", false},
      {kTextSlot, "\"surrogate \xED\xA0\x80\"", false},
      {kTextSlot, "\"past U+10FFFF \xF4\x90\x80\x80\"", false},
      {kTextSlot, "\"no such lead \xF5\x80\x80\x80\"", false},
      {kTextSlot, "\"stray \x80\"", false},
      {kTextSlot, "7", false},
      {kTextSlot, "null", false},
      // Message ids.
      {kIdSlot, "0", true},
      {kIdSlot, "-0", true},
      {kIdSlot, "-5", true},
      {kIdSlot, "4503599627370497", true},
      {kIdSlot, "999999999999999999", true},
      {kIdSlot, "-999999999999999999", true},
      {kIdSlot, "9223372036854775807", false},
      {kIdSlot, "-9223372036854775808", false},
      {kIdSlot, "9223372036854775808", false},
      {kIdSlot, "18446744073709551616", false},
      {kIdSlot, "1.0", false},
      {kIdSlot, "1e3", false},
      {kIdSlot, "01", false},
      {kIdSlot, "-", false},
      {kIdSlot, "+1", false},
      {kIdSlot, "\"5\"", false},
      // Importance scores.
      {kScoreSlot, "0.5", true},
      {kScoreSlot, "1.0", true},
      {kScoreSlot, "-0.0", true},
      {kScoreSlot, "1e-7", true},
      {kScoreSlot, "1E2", true},
      {kScoreSlot, "1e+2", true},
      {kScoreSlot, "0.12345678901234567890123", true},
      {kScoreSlot, "2.5e-310", true},
      {kScoreSlot, "17976931348623157" + std::string(292, '0') + ".0", true},  // the largest double
      {kScoreSlot, "1", false},
      {kScoreSlot, "-0", false},
      {kScoreSlot, "18446744073709551616", false},
      {kScoreSlot, "1e400", false},
      {kScoreSlot, "-1e400", false},
      {kScoreSlot, "1e-400", false},
      {kScoreSlot, ".5", false},
      {kScoreSlot, "1.", false},
      {kScoreSlot, "1e", false},
      {kScoreSlot, "00.5", false},
      {kScoreSlot, "\"0.5\"", false},
      {kScoreSlot, "null", false},
  };
  for (const auto& c : cases) {
    const std::string content = replaced(base, c.slot, c.json);
    const std::string name = std::string(c.slot) + " = " + c.json;
    EXPECT_EQ(db::read_canonical_backup_content(content).has_value(), c.direct) << name;
    expect_same_reading(content, name);
  }
}

TEST(BackupContent, OtherFormsReadAsBefore) {
  const std::string base = written(sample_blob());
  auto pretty = [&] {
    // White space after every comma and colon outside the texts.
    std::string out;
    bool in_string = false;
    for (size_t i = 0; i < base.size(); ++i) {
      const char c = base[i];
      out += c;
      if (in_string) {
        if (c == '\\')
          out += base[++i];
        else if (c == '"')
          in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == ',' || c == ':') {
        out += "\n  ";
      }
    }
    return out;
  }();
  const std::string first_message =
      R"({"id":1,"role":"user","content":"halo","emotion":"happy","created_at":"2026-01-01T00:00:00+00:00"})";
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"leading blank", " " + base},
      {"trailing blank", base + "\n"},
      {"pretty", pretty},
      {"keys of a message in another order",
       replaced(
           base, first_message,
           R"({"role":"user","id":1,"created_at":"2026-01-01T00:00:00+00:00","content":"halo","emotion":"happy"})")},
      {"a message with an extra key",
       replaced(base, first_message, first_message.substr(0, first_message.size() - 1) + R"(,"extra":[1,{"a":"}"}]})")},
      {"a message as an array",
       replaced(base, first_message, R"([1,"user","halo","happy","2026-01-01T00:00:00+00:00"])")},
      {"a message missing a key", replaced(base, R"(,"emotion":"happy")", "")},
      {"a message key twice", replaced(base, R"("emotion":"happy")", R"("emotion":"happy","emotion":"sad")")},
      {"optional fields missing", replaced(replaced(base, R"("user_about":null,)", ""), R"("level":)", R"("levels":)")},
      {"unknown head member", replaced(base, "{\"format\"", "{\"zz\":{\"messages\":[\"]\"]},\"format\"")},
      {"messages key escaped in the head", replaced(base, "{\"format\"", "{\"messag\\u0065s\":[],\"format\"")},
      {"messages key twice", replaced(base, "\"messages\":[", "\"messages\":[],\"messages\":[")},
      {"memories before messages",
       [&] {
         const auto m = base.find(",\"messages\":[");
         const auto f = base.find(",\"memories\":[");
         return base.substr(0, m) + base.substr(f, base.size() - 1 - f) + base.substr(m, f - m) + "}";
       }()},
      {"an extra member after the lists", base.substr(0, base.size() - 1) + ",\"more\":1}"},
      {"trailing garbage", base + "x"},
      {"two documents", base + base},
      {"nothing", ""},
      {"a list", "[" + base + "]"},
  };
  for (const auto& [name, content] : forms) expect_same_reading(content, name);
}

TEST(BackupContent, EveryCutAndEveryChangedByteReadsAsTheGeneralReaderReadsIt) {
  db::BackupBlob blob;
  blob.messages = {{1, "user", "a\"\\\xF0\x9F\x98\x80 \x01", "happy", "t"}, {-2, "assistant", "", "idle", ""}};
  blob.memories = {{"k", "v\n", 0.25, "", ""}};
  const std::string base = written(blob);
  for (size_t i = 0; i < base.size(); ++i) {
    expect_same_reading(base.substr(0, i), "cut at " + std::to_string(i), false);
  }
  // The head is only delimited by the direct reader (the general one reads
  // it): there the bytes that move its bounds; in the lists every kind.
  const size_t lists = base.find("\"messages\":[");
  for (size_t i = 0; i < base.size(); ++i) {
    const std::string_view values = i < lists ? std::string_view("\"\\,}[") : "\"\\,:}][{ 0e\x01\x80\xFF";
    for (const char b : values) {
      if (base[i] == b) continue;
      std::string changed = base;
      changed[i] = b;
      expect_same_reading(changed, "byte " + std::to_string(i) + " = " + std::to_string(int(b)), false);
    }
  }
}

// A history of several MiB reads as the general reader reads it: texts that
// look like the start of a record are texts, and a fault at or beside a
// record's start is found as anywhere else.
TEST(BackupContent, ALongHistoryReadsAsTheGeneralReaderReadsIt) {
  db::BackupBlob blob;
  blob.profile = testing_support::sample_profile();
  const std::string lookalikes[] = {"},{\"id\":1,\"role\":\"user\"", "}, {\"id\":", "\\\"},{\"id\":2",
                                    "\xE2\x9C\xA8 ok"};
  for (int64_t i = 0; i < 60'000; ++i) {
    blob.messages.push_back({i + 1, i % 2 ? "assistant" : "user",
                             "pesan nomor " + std::to_string(i) + " " + lookalikes[i % 4] + std::string(i % 50, 'x'),
                             "happy", "2026-01-01T00:00:00+00:00"});
  }
  blob.memories = {{"identity", "User name: Dewi", 0.5, "a", "b"}};
  const std::string content = written(blob);
  ASSERT_GT(content.size(), size_t{4} << 20);
  const auto direct = db::read_canonical_backup_content(content);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(*direct == blob);

  const std::string seam = "},{\"id\":";
  for (int quarter = 1; quarter < 4; ++quarter) {
    const size_t at = content.find(seam, content.size() / 4 * quarter);
    ASSERT_NE(at, std::string::npos);
    for (const size_t i : {at, at + 1, at + 2, at + 3, at + seam.size()}) {
      for (const char b : std::string_view("\",]{ x")) {
        if (content[i] == b) continue;
        std::string changed = content;
        changed[i] = b;
        expect_direct_reading_agrees(changed, "byte " + std::to_string(i) + " = " + std::string(1, b));
      }
    }
    std::string cut = content;
    cut.erase(at + 1, 1);
    expect_direct_reading_agrees(cut, "no comma at " + std::to_string(at));
  }
}

// The content sealed into a backup text as the export seals it.
std::string sealed(const std::string& plain) {
  return testing_support::sealed_backup_text(plain, "0123456789abcdef");
}

int64_t cache_size(db::Connection& conn) {
  auto stmt = conn.prepare("PRAGMA cache_size");
  return stmt && stmt->step().value_or(false) ? stmt->int64(0) : 0;
}

class BackupContentRestore : public ::testing::Test {
 protected:
  BackupContentRestore() : clock_(FakeClock::utc("2026-02-01T09:30:00")) {}

  // The store a fresh database holds after importing `text`, or the error.
  base::Result<std::string> imported(const std::string& text) {
    TempDb db(clock_);
    TRY(db::import_local_backup(db.conn(), clock_, text));
    return store_snapshot(db.conn());
  }

  FakeClock clock_;
};

TEST_F(BackupContentRestore, TheDirectAndTheGeneralReadingRestoreTheSameStore) {
  db::BackupBlob blob = sample_blob();
  blob.messages.clear();
  // More than two insert batches and a part one, with rows the restore skips
  // or mends between them.
  const std::vector<std::string> texts = {"plain",
                                          " padded\t",
                                          "",
                                          "quote \" backslash \\",
                                          "line\nbreak",
                                          std::string("nul \0 inside", 12),
                                          "emoji \xF0\x9F\x98\x80",
                                          "broken \xFF\xFE utf-8 \xC3",
                                          "\x7f",
                                          "   "};
  for (int i = 0; i < 150; ++i) {
    const std::string role = i % 17 == 5 ? "system" : i % 2 ? " assistant" : "user";
    const std::string emotion = i % 3 == 0 ? "happy" : i % 3 == 1 ? " Sad " : "dancing";
    blob.messages.push_back({10 + 3 * i, role, texts[i % texts.size()], emotion, " 2026-01-01T00:00:00+00:00 "});
  }
  blob.messages.push_back({(int64_t{1} << 52) + 1, "user", "past the id bound", "idle", ""});
  blob.memories.push_back({" habit ", " \xE2\x9C\xA8 ", 7.5, " x ", ""});
  const std::string content = written(blob);
  ASSERT_TRUE(db::read_canonical_backup_content(content));

  // Hand-written texts the export would not write but another writer may.
  const std::string escaped = replaced(content, "\"plain\"", R"("\u0070\u006cain \ud83d\ude00 \/ \u00e9")");
  ASSERT_TRUE(db::read_canonical_backup_content(escaped));

  for (const auto& plain : {content, escaped}) {
    auto direct = imported(sealed(plain));
    ASSERT_TRUE(direct) << direct.error();
    // A leading blank takes the content past the direct reader.
    ASSERT_FALSE(db::read_canonical_backup_content(" " + plain));
    auto general = imported(sealed(" " + plain));
    ASSERT_TRUE(general) << general.error();
    EXPECT_EQ(*direct, *general);
  }
}

TEST_F(BackupContentRestore, MalformedContentIsRefusedAsBeforeAndChangesNothing) {
  const std::string base = written(sample_blob());
  const std::vector<std::string> contents = {
      replaced(base, kTextSlot, R"("lone \ud83d")"),
      replaced(base, kTextSlot, "\"broken \xFF\""),
      replaced(base, kTextSlot, "\"raw \x01\""),
      replaced(base, kIdSlot, "9223372036854775808"),
      replaced(base, kIdSlot, "1.5"),
      replaced(base, kScoreSlot, "1e400"),
      replaced(base, kScoreSlot, "\"high\""),
      base.substr(0, base.size() - 1),
      base.substr(0, base.find("\"memories\"")),
      base + ",",
  };
  TempDb db(clock_);
  ASSERT_TRUE(db::append_message(db.conn(), clock_, "user", "kept", "idle"));
  const std::string before = store_snapshot(db.conn());
  const int64_t cache = cache_size(db.conn());
  for (const auto& c : contents) {
    auto result = db::import_local_backup(db.conn(), clock_, sealed(c));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "backup content cannot be read");
    EXPECT_TRUE(db.conn().autocommit());
  }
  EXPECT_EQ(store_snapshot(db.conn()), before);

  // Ids given twice: the restore refuses them, whichever batch they fall in.
  db::BackupBlob twice = sample_blob();
  twice.messages.clear();
  for (int i = 0; i < 70; ++i) twice.messages.push_back({i + 1, "user", "m", "idle", ""});
  for (int at : {3, 66}) {
    auto blob = twice;
    blob.messages[static_cast<size_t>(at)].id = at;
    auto result = db::import_local_backup(db.conn(), clock_, sealed(written(blob)));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text.find("UNIQUE constraint failed: messages.id"), std::string::npos) << result.error();
    EXPECT_TRUE(db.conn().autocommit());
  }
  EXPECT_EQ(store_snapshot(db.conn()), before);
  // The restore's larger page cache lasts only as long as the restore.
  EXPECT_EQ(cache_size(db.conn()), cache);
  ASSERT_TRUE(db::import_local_backup(db.conn(), clock_, sealed(written(sample_blob()))));
  EXPECT_EQ(cache_size(db.conn()), cache);
}

}  // namespace
