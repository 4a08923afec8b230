#pragma once

// The part of the window that takes the pointer. The window is larger than what
// the page draws; outside the region the X server hands clicks to the windows
// beneath, so the desktop stays usable around the companion.

#include <gtk/gtk.h>

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace desktop {

// A rectangle in the window's logical (GDK) pixels, the page's CSS pixels.
struct RegionRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

// Either the whole window, or the union of some rectangles (none: every click
// goes through).
struct InputRegion {
  bool whole = false;
  std::vector<RegionRect> rects;
};

inline constexpr std::size_t kMaxRegionRects = 32;

// Reads the arguments of "plugin:window|set_input_region": {"whole": true}, or
// {"rects": [{"x", "y", "width", "height"}, ...]} in logical pixels. Fractional
// edges round outward, so nothing the page asked for is left out; empty
// rectangles add nothing.
base::Result<InputRegion> read_input_region(std::string_view command, const nlohmann::json& args);

// Makes the region the window's X input shape. GDK scales logical pixels to
// device pixels for the window's scale factor.
void apply_input_region(GtkWidget* window, const InputRegion& region);

}  // namespace desktop
