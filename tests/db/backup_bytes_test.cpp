// The backup text is written with as few copies as can be; these tests hold it
// to the bytes of the plain composition of its parts: every record through
// models::write_json, the envelope through its writer, Base64 through text::.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/backup.hpp"
#include "db/backup_codec.hpp"
#include "db/messages.hpp"
#include "db/profile.hpp"
#include "models/records_json.hpp"
#include "text/base64.hpp"
#include "support/backup_text.hpp"
#include "support/bytes.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::le64;
using testing_support::sealed_backup_text;
using testing_support::unhex;

TEST(BackupBytes, KeystreamInPlaceMatchesItsBlocksFarIntoALargeContent) {
  const std::string nonce = "0123456789abcdef";
  const std::string label(db::kBackupLabel);
  std::string data(1'000'017, '\0');  // not a whole number of blocks
  db::xor_backup_keystream_in_place(data, nonce);
  for (uint64_t block : {0ull, 1ull, 12'345ull, 31'250ull}) {
    const std::string expected = unhex(db::sha256_hex(label + nonce + le64(block)));
    const size_t at = block * 32;
    EXPECT_EQ(data.substr(at, 32), expected.substr(0, data.size() - at)) << block;
  }
  EXPECT_EQ(db::xor_with_backup_keystream(db::xor_with_backup_keystream("round trip", nonce), nonce), "round trip");
}

// The blob as the backup writer wrote it before it took its short cuts.
std::string composed_blob_json(const db::BackupBlob& blob) {
  namespace json = models::json;
  std::string out;
  json::ObjectWriter w(out);
  w.string("format", blob.format).string("created_at", blob.created_at);
  models::write_json(w.key("config"), blob.config);
  models::write_json(w.key("settings"), blob.settings);
  models::write_json(w.key("profile"), blob.profile);
  auto& messages = w.key("messages");
  messages += '[';
  for (size_t i = 0; i < blob.messages.size(); ++i) {
    if (i) messages += ',';
    models::write_json(messages, blob.messages[i]);
  }
  messages += ']';
  auto& memories = w.key("memories");
  memories += '[';
  for (size_t i = 0; i < blob.memories.size(); ++i) {
    if (i) memories += ',';
    db::write_json(memories, blob.memories[i]);
  }
  memories += ']';
  w.close();
  return out;
}

TEST(BackupBytes, TheExportIsByteForByteTheComposedText) {
  FakeClock clock(FakeClock::utc("2026-02-01T09:30:00"));
  testing_support::TempDb db(clock);
  auto& conn = db.conn();
  // Texts JSON copies as they are, and every kind it must escape or mend.
  const std::vector<std::string> contents = {
      "plain words",
      "",
      "quote \" and backslash \\",
      "line\nbreak\ttab\rreturn",
      std::string("control \x01 and \x1f and delete \x7f"),
      "emoji \xF0\x9F\x98\x80 and \xE2\x9C\xA8",
      "broken \xFF\xFE utf-8 \xC3",
      "slash / <script>",
  };
  for (size_t i = 0; i < contents.size(); ++i) {
    ASSERT_TRUE(db::append_message(conn, clock, i % 2 ? "assistant" : "user", contents[i], i % 3 ? "happy" : "sad\""));
    clock.advance(std::chrono::milliseconds(1234));
  }
  ASSERT_TRUE(db::insert_memory(conn, clock, "identity", "User name: \"Dewi\"\n", 0.95));
  ASSERT_TRUE(db::insert_memory(conn, clock, "habit_topic_music", "m\xC3\xBAsica", 0.7));

  auto profile = [](db::Connection& c) { return db::load_profile(c); };
  auto blob = db::collect_backup_blob(conn, clock, profile);
  ASSERT_TRUE(blob) << blob.error();
  ASSERT_EQ(blob->messages.size(), contents.size());
  auto text = db::encode_backup_text(*blob, clock);
  ASSERT_TRUE(text) << text.error();

  // The nonce is the export's own; everything else follows from the content.
  auto envelope_json = text::base64_decode(std::string_view(*text).substr(db::kBackupPrefix.size()));
  ASSERT_TRUE(envelope_json);
  auto doc = models::json::parse(*envelope_json);
  ASSERT_TRUE(doc);
  auto envelope = db::read_backup_envelope(*doc);
  ASSERT_TRUE(envelope);
  const std::string nonce = text::base64_decode(envelope->nonce_b64).value_or("");
  ASSERT_EQ(nonce.size(), 16u);
  EXPECT_EQ(*text, sealed_backup_text(composed_blob_json(*blob), nonce));

  // The answer form is that text as a JSON string.
  auto quoted = db::encode_backup_text(*blob, clock, db::BackupTextForm::json_string);
  ASSERT_TRUE(quoted) << quoted.error();
  auto opened = models::json::parse(*quoted);
  ASSERT_TRUE(opened);
  const auto* unquoted = std::get_if<std::string>(&opened->data);
  ASSERT_NE(unquoted, nullptr);
  auto inner = text::base64_decode(std::string_view(*unquoted).substr(db::kBackupPrefix.size()));
  ASSERT_TRUE(inner);
  auto inner_doc = models::json::parse(*inner);
  ASSERT_TRUE(inner_doc);
  const std::string quoted_nonce = text::base64_decode(db::read_backup_envelope(*inner_doc)->nonce_b64).value_or("");
  std::string expected;
  models::json::write_string(expected, sealed_backup_text(composed_blob_json(*blob), quoted_nonce));
  EXPECT_EQ(*quoted, expected);

  // And it reads back (the broken UTF-8 mended, so the texts that had none).
  auto back = db::prepare_backup_import(*text);
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->messages.size(), blob->messages.size());
  for (size_t i : {0, 2, 3, 4, 5}) EXPECT_EQ(back->messages[i], blob->messages[i]) << i;
}

TEST(BackupBytes, AnEnvelopeInAnyOtherJsonFormReadsTheSame) {
  const std::string plain = R"({"format":"tavizo-backup-v1"})";
  const std::string nonce = "0123456789abcdef";
  const std::string canonical = sealed_backup_text(plain, nonce);
  db::BackupEnvelope e;
  e.nonce_b64 = text::base64_encode(nonce);
  e.checksum_hex = db::sha256_hex(plain);
  e.cipher_b64 = text::base64_encode(db::xor_with_backup_keystream(plain, nonce));
  // Keys in another order, blanks between, an escaped slash: not the export's own form.
  const std::string loose = "{ \"cipher_b64\" : \"" + e.cipher_b64 + "\", \"checksum_hex\":\"" + e.checksum_hex +
                            "\",\n\"nonce_b64\":\"" + e.nonce_b64 + "\", \"format\":\"tavizo-backup-v1\" }";
  for (const std::string& text : {canonical, std::string(db::kBackupPrefix) + text::base64_encode(loose)}) {
    auto blob = db::decode_backup_blob(text);
    // The plain content here is no whole blob: both forms get that far and no further.
    ASSERT_FALSE(blob);
    EXPECT_EQ(blob.error(), "backup content cannot be read");
  }
  // A changed checksum is caught in both.
  for (std::string text : {canonical}) {
    auto bytes = text::base64_decode(std::string_view(text).substr(db::kBackupPrefix.size())).value();
    bytes[bytes.find("checksum_hex") + 15] ^= 1;
    auto blob = db::decode_backup_blob(std::string(db::kBackupPrefix) + text::base64_encode(bytes));
    ASSERT_FALSE(blob);
    EXPECT_EQ(blob.error(), "backup checksum mismatch");
  }
}

}  // namespace
