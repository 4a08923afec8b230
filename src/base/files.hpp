#pragma once

// Writing files, ours and the ones the user asked for, so that a failure or a
// crash never leaves a half-written file under the name asked for. Every error
// carries ErrorKind::io (ErrorKind::permission when the system denies access) and reads "failed to write file {path}:
// {cause}" (or "failed to create file …" / "failed to append to file …").

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace base {

// Writes the bytes to a fresh temporary file in the target's folder, flushes
// it to disk and renames it over the target: readers see the old file or the
// new one, never a mix. A replaced file keeps its permission bits; a new one
// gets `create_mode` less the umask. The temporary file is removed on any failure.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, unsigned create_mode = 0666);

// Creates a file that did not exist and writes the bytes into it. When the name
// is taken, tries "name-2.ext", "name-3.ext", … (the number goes before the
// last extension) and answers the path it created. Never replaces a file; a
// file whose writing failed is removed again.
Result<std::filesystem::path> create_file_exclusively(const std::filesystem::path& wanted, std::string_view bytes);

// Appends the bytes at the end of the file (O_APPEND: concurrent appenders
// never overwrite one another), creating it when missing.
Status append_to_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace base
