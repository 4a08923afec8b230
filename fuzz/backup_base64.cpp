// The strict Base64 reading of the backup text, its envelope's nonce and its payload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "db/backup_codec.hpp"
#include "text/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  // Only the canonical form is read, so whatever is read writes back as the same text.
  if (const auto bytes = text::base64_decode(input)) FUZZ_CHECK(text::base64_encode(*bytes) == input);
  // Any bytes come back from their Base64.
  const std::string encoded = text::base64_encode(input);
  FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  const auto decoded = text::base64_decode(encoded);
  FUZZ_CHECK(decoded && *decoded == input);
  return 0;
}
