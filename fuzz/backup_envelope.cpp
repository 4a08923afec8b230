// The backup's outer record: JSON read strictly, then the envelope reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "db/backup.hpp"
#include "models/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = models::json::parse(fuzz::as_text(data, size));
  if (!doc) return 0;
  // The document writes back as a text that reads as the same document.
  const std::string dumped = models::json::dump(*doc);
  const auto again = models::json::parse(dumped);
  FUZZ_CHECK(again && models::json::dump(*again) == dumped);

  const auto envelope = db::read_backup_envelope(*doc);
  if (!envelope) {
    FUZZ_CHECK(!fuzz::text_of(envelope.error()).empty());
    return 0;
  }
  // What was read writes and reads back the same.
  std::string written;
  db::write_json(written, *envelope);
  const auto written_doc = models::json::parse(written);
  FUZZ_CHECK(written_doc);
  const auto reread = db::read_backup_envelope(*written_doc);
  FUZZ_CHECK(reread && *reread == *envelope);
  return 0;
}
