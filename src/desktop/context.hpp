#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "desktop/assets.hpp"
#include "desktop/permissions.hpp"

namespace desktop {

// The window `main` as the configuration defines it (logical pixels).
struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool transparent = false;
  bool decorations = true;
  bool always_on_top = false;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
};

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string version_text;
  std::vector<std::string> authors;
  std::string description;
  std::string short_name;
};

// Everything the desktop layer needs to run the program, fixed at build time.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  WindowConfig window;
  UpdaterConfig updater;
  PackageInfo package;
  PermissionSet permissions;
  std::string window_icon_png;  // 32 x 32 RGBA
  std::shared_ptr<const AssetSet> assets;
};

base::Result<SemVer> parse_semver(std::string_view text);

// Builds the context from the texts of the configuration and the permission
// file, the icon bytes and the page's asset table.
base::Result<AppContext> build_context(std::string_view config_json, std::string_view permissions_json,
                                       std::string window_icon_png, std::span<const EmbeddedFile> page_assets);

// The same from the files built into the program.
base::Result<AppContext> build_embedded_context();

// Runs `build_embedded_context` on a thread of its own with an 8 MiB stack.
// Errors: "unable to create thread with 8MiB stack: {os error}" when the
// thread cannot start (`thread_failed` is set), else the build's error.
struct ContextBuild {
  base::Result<AppContext> context;
  bool thread_failed = false;
};
ContextBuild build_context_on_thread();

}  // namespace desktop
