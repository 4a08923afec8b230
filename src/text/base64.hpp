#pragma once

// Base64 with the standard alphabet and "=" padding: the backup text, the
// page's file reads and the voice and attachment payloads all share it.

#include <optional>
#include <string>
#include <string_view>

namespace text {

std::string base64_encode(std::string_view bytes);
// The same appended to `out`, so a large payload is written straight into
// the buffer it ends up in.
void base64_append(std::string& out, std::string_view bytes);

// Strict reading: canonical padding only, unused trailing bits must be zero,
// any other character (white space and line breaks included) is refused.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace text
