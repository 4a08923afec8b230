/*
 * Turns the page's set_input_region arguments into a validated InputRegion and applies it as the
 * window's input shape. read_input_region checks each field through coordinate, which names a
 * failing field as "rects[i].key". It rounds each rectangle outward to whole pixels.
 * apply_input_region then unions those rectangles into one cairo region that GTK installs on the
 * window.
 */
#include "desktop/input_region.hpp"

#include <cmath>
#include <string>

#include "desktop/plugins/args.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

// Far beyond any screen, well inside int.
constexpr double kCoordinateLimit = 1'000'000;

// Validates one field: it must be present and a finite number, not negative for width and height,
// and within ±1,000,000. That bound keeps the later int casts of the rounded edges in range, since
// x + w stays under 2,000,000.
base::Result<double> coordinate(std::string_view command, const json& rect, std::size_t index, const char* key,
                                bool extent) {
  const std::string where = "rects[" + std::to_string(index) + "]." + key;
  const auto it = rect.find(key);
  if (it == rect.end()) return base::fail(base::ErrorKind::invalid, invalid_args(command, where, "missing"));
  if (!it->is_number() || !std::isfinite(it->get<double>()))
    return base::fail(base::ErrorKind::invalid, invalid_args(command, where, "must be a finite number"));
  const double value = it->get<double>();
  if (extent && value < 0)
    return base::fail(base::ErrorKind::invalid, invalid_args(command, where, "must not be negative"));
  if (std::abs(value) > kCoordinateLimit)
    return base::fail(base::ErrorKind::invalid, invalid_args(command, where, "is out of range"));
  return value;
}

}  // namespace

base::Result<InputRegion> read_input_region(std::string_view command, const json& args) {
  if (!args.is_object())
    return base::fail(base::ErrorKind::invalid, invalid_args(command, "rects", "the arguments must be an object"));
  InputRegion region;
  if (const auto whole = args.find("whole"); whole != args.end()) {
    if (!whole->is_boolean())
      return base::fail(base::ErrorKind::invalid, invalid_args(command, "whole", "must be a boolean"));
    region.whole = whole->get<bool>();
  }
  const auto rects = args.find("rects");
  // With "whole" true, "rects" may only be absent or null; "whole": false falls through to the
  // rectangle list like an absent "whole".
  if (region.whole) {
    if (rects != args.end() && !rects->is_null())
      return base::fail(base::ErrorKind::invalid, invalid_args(command, "rects", "cannot go with the whole window"));
    return region;
  }
  if (rects == args.end()) return base::fail(base::ErrorKind::invalid, invalid_args(command, "rects", "missing"));
  if (!rects->is_array()) return base::fail(base::ErrorKind::invalid, invalid_args(command, "rects", "must be a list"));
  // The count is capped before any rectangle is read.
  if (rects->size() > kMaxRegionRects)
    return base::fail(base::ErrorKind::invalid,
                      invalid_args(command, "rects", "at most " + std::to_string(kMaxRegionRects) + " rectangles"));
  for (std::size_t i = 0; i < rects->size(); ++i) {
    const json& rect = (*rects)[i];
    if (!rect.is_object())
      return base::fail(base::ErrorKind::invalid,
                        invalid_args(command, "rects[" + std::to_string(i) + "]", "must be an object"));
    const double x = TRY(coordinate(command, rect, i, "x", false));
    const double y = TRY(coordinate(command, rect, i, "y", false));
    const double w = TRY(coordinate(command, rect, i, "width", true));
    const double h = TRY(coordinate(command, rect, i, "height", true));
    // Edges round outward: x 10.5 with width 2.2 gives left 10 and right ceil(12.7) = 13, so the
    // stored width is 3.
    const double left = std::floor(x), top = std::floor(y);
    const double right = std::ceil(x + w), bottom = std::ceil(y + h);
    // Every field is validated before this check, so a malformed zero-size rectangle still fails
    // the whole call; a well-formed empty one is only dropped.
    if (w == 0 || h == 0) continue;
    region.rects.push_back(RegionRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                      static_cast<int>(bottom - top)});
  }
  return region;
}

void apply_input_region(GtkWidget* window, const InputRegion& region) {
  if (region.whole) {
    // A null region removes the input shape, so the whole window takes the pointer again.
    gtk_widget_input_shape_combine_region(window, nullptr);
    return;
  }
  // With no rectangles the region stays empty, and every click goes through to the windows
  // beneath.
  cairo_region_t* shape = cairo_region_create();
  for (const auto& r : region.rects) {
    const cairo_rectangle_int_t rect{r.x, r.y, r.width, r.height};
    cairo_region_union_rectangle(shape, &rect);
  }
  gtk_widget_input_shape_combine_region(window, shape);
  cairo_region_destroy(shape);
}

}  // namespace desktop
