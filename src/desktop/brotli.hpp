#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace desktop {

// The page's files are stored as one Brotli stream each (RFC 7932).
std::string brotli_compress(std::string_view bytes);

// Decompresses one whole stream with 4,096-byte buffers; a truncated or
// corrupt stream is an error, never a partial result.
base::Result<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace desktop
