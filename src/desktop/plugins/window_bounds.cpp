/*
 * Turns the monitor list the window reports into rectangles and rewrites size and position
 * arguments so they stay drawable. Width and height are clamped independently against the largest
 * monitor width and height. A position is tried against each monitor with `placed()`, and the
 * candidate needing the shortest straight-line move is kept. Arguments that are not objects, and
 * any call without monitors, pass through unchanged.
 */
#include "desktop/plugins/window_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {

using json = nlohmann::json;

namespace {

bool finite_number(const json& v) {
  // Rejects NaN and infinities, which `clamp_to`'s comparisons cannot order.
  return v.is_number() && std::isfinite(v.get<double>());
}

std::int64_t clamp_to(double v, std::int64_t low, std::int64_t high) {
  // Comparing before rounding means `llround` only sees values inside [low, high], so a huge input
  // returns a bound directly.
  if (v <= static_cast<double>(low)) return low;
  if (v >= static_cast<double>(high)) return high;
  return static_cast<std::int64_t>(std::llround(v));
}

// The start nearest to `start` at which [start, start + len) and
// [low, low + span) share at least `need` pixels.
std::int64_t placed(std::int64_t start, std::int64_t len, std::int64_t low, std::int64_t span) {
  // Example: a 300 px window on a monitor at low 0 with span 1920 needs 48 px, so the start may
  // range from 0+48-300 = -252 to 1920-48 = 1872; a start of 2000 becomes 1872.
  const std::int64_t need = std::min({kVisiblePixels, std::max<std::int64_t>(len, 1), span});
  const std::int64_t first = low + need - std::max<std::int64_t>(len, 1);  // leftmost allowed start
  const std::int64_t last = low + span - need;                             // rightmost allowed start
  return std::clamp(start, std::min(first, last), std::max(first, last));
}

}  // namespace

std::vector<MonitorRect> monitors_from_json(const json& list) {
  std::vector<MonitorRect> out;
  if (!list.is_array()) return out;
  for (const json& m : list) {
    if (!m.is_object()) continue;
    const json* size = m.contains("size") ? &m["size"] : nullptr;
    const json* position = m.contains("position") ? &m["position"] : nullptr;
    if (!size || !size->is_object()) continue;
    MonitorRect r;
    r.width = size->value("width", std::int64_t{0});
    r.height = size->value("height", std::int64_t{0});
    if (position && position->is_object()) {
      r.x = position->value("x", std::int64_t{0});
      r.y = position->value("y", std::int64_t{0});
    }
    // Monitors with a zero or negative size are dropped, so they never set a size limit or win
    // placement; a missing position leaves the monitor at 0, 0.
    if (r.width > 0 && r.height > 0) out.push_back(r);
  }
  return out;
}

json clamped_size_args(const json& args, const std::vector<MonitorRect>& monitors) {
  if (monitors.empty() || !args.is_object()) return args;
  std::int64_t max_w = 1, max_h = 1;
  for (const auto& m : monitors) {
    max_w = std::max(max_w, m.width);
    max_h = std::max(max_h, m.height);
  }
  json out = args;
  // Negative values stay as they are, for the operation's own error.
  if (finite_number(out.value("width", json())) && out["width"].get<double>() >= 0)
    out["width"] = clamp_to(out["width"].get<double>(), 1, max_w);
  if (finite_number(out.value("height", json())) && out["height"].get<double>() >= 0)
    out["height"] = clamp_to(out["height"].get<double>(), 1, max_h);
  return out;
}

json clamped_position_args(const json& args, std::int64_t width, std::int64_t height,
                           const std::vector<MonitorRect>& monitors) {
  if (monitors.empty() || !args.is_object()) return args;
  if (!finite_number(args.value("x", json())) || !finite_number(args.value("y", json()))) return args;
  // Coordinates are first clamped to ±1e12 so the int64 arithmetic in `placed()` stays far from
  // overflow.
  constexpr double kFar = 1e12;
  const std::int64_t x =
      clamp_to(args["x"].get<double>(), -static_cast<std::int64_t>(kFar), static_cast<std::int64_t>(kFar));
  const std::int64_t y =
      clamp_to(args["y"].get<double>(), -static_cast<std::int64_t>(kFar), static_cast<std::int64_t>(kFar));
  // The monitor that needs the smallest move wins.
  std::int64_t best_x = x, best_y = y;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& m : monitors) {
    const std::int64_t px = placed(x, width, m.x, m.width);
    const std::int64_t py = placed(y, height, m.y, m.height);
    const double moved = std::hypot(static_cast<double>(px - x), static_cast<double>(py - y));
    // Only a strictly smaller move wins, so on a tie the monitor listed first keeps the place.
    if (moved < best) {
      best = moved;
      best_x = px;
      best_y = py;
    }
  }
  json out = args;
  out["x"] = best_x;
  out["y"] = best_y;
  return out;
}

}  // namespace desktop
