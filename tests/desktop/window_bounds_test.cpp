// Sizes and places from the page kept to the monitors.
#include "desktop/plugins/window_bounds.hpp"

#include <gtest/gtest.h>

namespace {

using desktop::MonitorRect;
using nlohmann::json;

// A 1920 x 1080 monitor with a 2560 x 1440 one to its right.
const std::vector<MonitorRect> kMonitors = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};

// Only entries with both a position and a size are kept. A null name is accepted, while the
// size-less entry and the null element are skipped, so 2 of the 4 remain. A non-array input yields
// no monitors.
TEST(WindowBounds, MonitorsAreReadFromTheWindowsOwnAnswer) {
  const json listed = json::parse(R"([
    {"name": "A", "position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080}},
    {"name": null, "position": {"x": 1920, "y": 0}, "size": {"width": 2560, "height": 1440}},
    {"name": "no size"}, null])");
  const auto monitors = desktop::monitors_from_json(listed);
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[1].x, 1920);
  EXPECT_EQ(monitors[1].width, 2560);
  EXPECT_TRUE(desktop::monitors_from_json(json(nullptr)).empty());
}

// Width and height are each capped by the largest monitor (2560 x 1440) and raised to at least 1.
// So 0 becomes 1, 0.4 becomes 1, and 1e300 becomes 1440. Negative or non-numeric values and
// missing keys pass through untouched.
TEST(WindowBounds, SizesAreClampedToTheLargestMonitor) {
  struct Case {
    json args, expected;
  };
  const Case cases[] = {
      {{{"width", 100000}, {"height", 100000}}, {{"width", 2560}, {"height", 1440}}},
      {{{"width", 240}, {"height", 360}}, {{"width", 240}, {"height", 360}}},
      {{{"width", 0}, {"height", 0.4}}, {{"width", 1}, {"height", 1}}},
      {{{"width", 2000}, {"height", 1e300}}, {{"width", 2000}, {"height", 1440}}},
      // What the operation itself refuses passes unchanged.
      {{{"width", -5}, {"height", "tall"}}, {{"width", -5}, {"height", "tall"}}},
      {{{"height", 20}}, {{"height", 20}}},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::clamped_size_args(c.args, kMonitors), c.expected) << c.args;
  // No monitor known: nothing changes.
  EXPECT_EQ(desktop::clamped_size_args({{"width", 100000}, {"height", 1}}, {}),
            json({{"width", 100000}, {"height", 1}}));
}

// The expected values keep 48 pixels of the window on a monitor. For x = -100000 and width 240, x
// becomes 48 - 240 = -192. The right edge of all monitors is 1920 + 2560 = 4480. A 20-pixel window
// is kept wholly inside (4480 - 20), since it is narrower than the margin.
TEST(WindowBounds, PlacesKeepSomeOfTheWindowOnAMonitor) {
  struct Case {
    const char* name;
    json args;
    std::int64_t width, height;
    json expected;
  };
  const Case cases[] = {
      {"on the screen", {{"x", 100}, {"y", 200}}, 240, 360, {{"x", 100}, {"y", 200}}},
      {"partly off the left edge", {{"x", -150}, {"y", 10}}, 240, 360, {{"x", -150}, {"y", 10}}},
      {"far to the left", {{"x", -100000}, {"y", 10}}, 240, 360, {{"x", 48 - 240}, {"y", 10}}},
      {"far below the right monitor", {{"x", 3000}, {"y", 100000}}, 240, 360, {{"x", 3000}, {"y", 1440 - 48}}},
      {"past the right edge of all", {{"x", 1e15}, {"y", -1e15}}, 240, 360, {{"x", 4480 - 48}, {"y", 48 - 360}}},
      {"a window smaller than the margin", {{"x", 5000}, {"y", 0}}, 20, 20, {{"x", 4480 - 20}, {"y", 0}}},
      {"not numbers", {{"x", "left"}, {"y", 0}}, 240, 360, {{"x", "left"}, {"y", 0}}},
  };
  // The window's current width and height are given separately from the requested place.
  for (const auto& c : cases)
    EXPECT_EQ(desktop::clamped_position_args(c.args, c.width, c.height, kMonitors), c.expected) << c.name;
}

}  // namespace
