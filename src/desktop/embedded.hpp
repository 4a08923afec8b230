#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace desktop {

// One file built into the program: its key ("/index.html") and its bytes as
// one Brotli stream.
struct EmbeddedFile {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

// Written by the asset-embedding generator at build time.
namespace embedded {

// The built page, one record per file below the page's output directory.
std::span<const EmbeddedFile> page_assets();

// The application configuration, the permission set and the window icon,
// stored the same way under their file names ("tavizo.conf.json",
// "permissions.json", "icon-32x32.png").
std::span<const EmbeddedFile> resources();

}  // namespace embedded
}  // namespace desktop
