#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// A backup text composed plainly from its parts (the keystream, the envelope's
// writer, text::base64_encode), for holding the export and the import to.
std::string sealed_backup_text(std::string_view plain, const std::string& nonce);

}  // namespace testing_support
