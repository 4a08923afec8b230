#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "desktop/permissions.hpp"

namespace desktop {

// File access limited to the scope: read_file (Base64 of the bytes),
// read_text_file, read_text_file_lines, exists, read_dir, mkdir, write_text_file.
// The text is written to a temporary file beside the target and renamed over it.
base::Result<nlohmann::json> fs_operation(const FsScope& scope, std::string_view operation, const nlohmann::json& args);

}  // namespace desktop
