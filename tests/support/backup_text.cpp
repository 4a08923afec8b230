/*
 * Composes a backup text from its parts. An envelope of nonce, checksum and cipher is written as
 * JSON, then base64-encoded after the backup prefix.
 */
#include "support/backup_text.hpp"

#include "db/backup.hpp"
#include "db/backup_codec.hpp"
#include "text/base64.hpp"

namespace testing_support {

std::string sealed_backup_text(std::string_view plain, const std::string& nonce) {
  db::BackupEnvelope envelope;
  envelope.nonce_b64 = text::base64_encode(nonce);
  // The checksum is taken over the plain text, not the cipher.
  envelope.checksum_hex = db::sha256_hex(plain);
  envelope.cipher_b64 = text::base64_encode(db::xor_with_backup_keystream(plain, nonce));
  std::string envelope_json;
  db::write_json(envelope_json, envelope);
  return std::string(db::kBackupPrefix) + text::base64_encode(envelope_json);
}

}  // namespace testing_support
