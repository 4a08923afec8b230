#pragma once

// Sizes and places the page asks of the window, kept to what X and the web
// engine can draw: a size from 1 px up to the largest monitor's, a place where
// some of the window stays on a monitor. A window of 100000 x 100000 px would
// leave the page alive but never drawn again.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace desktop {

struct MonitorRect {
  std::int64_t x = 0, y = 0, width = 0, height = 0;  // physical pixels
};

// The monitors of an "available_monitors" answer (entries without a size are skipped).
std::vector<MonitorRect> monitors_from_json(const nlohmann::json& list);

// The arguments of "set_size" or "set_min_size" with `width` and `height`
// clamped to 1 .. the largest monitor's width and height (each on its own).
// Values that are not numbers are left for the operation to refuse; without
// monitors nothing changes.
nlohmann::json clamped_size_args(const nlohmann::json& args, const std::vector<MonitorRect>& monitors);

// The arguments of "set_position" with `x` and `y` moved, as little as needed,
// so that at least kVisiblePixels of a window of `width` x `height` (or all of
// it, when smaller) lie on the nearest monitor.
inline constexpr std::int64_t kVisiblePixels = 48;
nlohmann::json clamped_position_args(const nlohmann::json& args, std::int64_t width, std::int64_t height,
                                     const std::vector<MonitorRect>& monitors);

}  // namespace desktop
