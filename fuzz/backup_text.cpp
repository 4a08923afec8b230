// The whole backup text as the import reads it. Each input is tried twice: as
// the text itself, and as the plain content inside a correctly built envelope,
// so that the content reader is reached past the checksum.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "db/backup.hpp"
#include "db/backup_codec.hpp"
#include "text/base64.hpp"
#include "models/json.hpp"

namespace {

std::string wrap(std::string_view plain) {
  const std::string nonce = db::derive_backup_nonce(1, 0);
  db::BackupEnvelope envelope;
  envelope.nonce_b64 = text::base64_encode(nonce);
  envelope.checksum_hex = db::sha256_hex(plain);
  envelope.cipher_b64 = text::base64_encode(db::xor_with_backup_keystream(plain, nonce));
  std::string json;
  db::write_json(json, envelope);
  return std::string(db::kBackupPrefix) + text::base64_encode(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);

  const auto raw = db::prepare_backup_import(input);
  if (!raw) FUZZ_CHECK(!fuzz::text_of(raw.error()).empty());

  // Inside a valid envelope the only refusal left is the content's own.
  const auto wrapped = db::decode_backup_blob(wrap(input));
  const auto doc = models::json::parse(input);
  const bool readable = doc && db::read_backup_blob(*doc).has_value();
  if (readable) {
    FUZZ_CHECK(wrapped.has_value());
  } else {
    FUZZ_CHECK(!wrapped && fuzz::text_of(wrapped.error()) == "backup content cannot be read");
  }
  return 0;
}
