// The whole backup text as the import reads it. Each input is tried twice: as
// the text itself, and as the plain content inside a correctly built envelope,
// so that the content reader is reached past the checksum.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "db/backup.hpp"
#include "db/backup_codec.hpp"
#include "models/json.hpp"
#include "support/backup_text.hpp"

namespace {

std::string wrap(std::string_view plain) {
  return testing_support::sealed_backup_text(plain, db::derive_backup_nonce(1, 0));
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
