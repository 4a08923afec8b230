/*
 * Tests read_input_region, which turns the JSON arguments of the input-region command into either
 * the whole window or a list of integer rectangles. Anything else fails with an invalid-kind error
 * that names the offending argument path. The first test covers the accepted shapes and the
 * rounding, and the second covers each refusal and its exact message.
 */
#include <gtest/gtest.h>

#include "desktop/input_region.hpp"

namespace {

using desktop::InputRegion;
using desktop::RegionRect;
using json = nlohmann::json;

// Passed to every call and expected inside each error text, so the message names the command that
// was refused.
constexpr const char* kCommand = "plugin:window|set_input_region";

// Builds one rectangle argument with the four keys the reader expects; the numbers are doubles so
// that fractional edges can be tested.
json rect(double x, double y, double w, double h) {
  return json{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

TEST(InputRegionArgs, ReadsTheWholeWindowOrRectanglesRoundedOutward) {
  struct Case {
    const char* what;
    json args;
    bool whole;
    std::vector<RegionRect> rects;
  };
  // Fractional rectangles widen to cover every touched pixel: x 3.5 floors to 3 and the right edge
  // 3.5+10.2=13.7 ceils to 14, giving width 11, while y 2.25 floors to 2 and the bottom 7.75 ceils
  // to 8, giving height 6. Zero-width or zero-height rectangles are dropped, and overlapping ones
  // are kept as given.
  const Case cases[] = {
      {"the whole window", {{"whole", true}}, true, {}},
      {"the whole window with an explicit null list", {{"whole", true}, {"rects", nullptr}}, true, {}},
      {"nothing takes the pointer", {{"rects", json::array()}}, false, {}},
      {"whole false falls to the list",
       {{"whole", false}, {"rects", json::array({rect(1, 2, 3, 4)})}},
       false,
       {{1, 2, 3, 4}}},
      {"whole pixels stay", {{"rects", json::array({rect(4, -6, 204, 204)})}}, false, {{4, -6, 204, 204}}},
      {"fractional edges round outward",
       {{"rects", json::array({rect(3.5, 2.25, 10.2, 5.5)})}},
       false,
       {{3, 2, 11, 6}}},
      {"empty rectangles add nothing",
       {{"rects", json::array({rect(10, 10, 0, 20), rect(0, 0, 5, 0), rect(1, 1, 1, 1)})}},
       false,
       {{1, 1, 1, 1}}},
      {"several rectangles, overlapping ones too",
       {{"rects", json::array({rect(0, 0, 10, 10), rect(5, 5, 10, 10)})}},
       false,
       {{0, 0, 10, 10}, {5, 5, 10, 10}}},
  };
  for (const auto& c : cases) {
    const auto region = desktop::read_input_region(kCommand, c.args);
    ASSERT_TRUE(region) << c.what << ": " << region.error();
    EXPECT_EQ(region->whole, c.whole) << c.what;
    EXPECT_EQ(region->rects, c.rects) << c.what;
  }
}

TEST(InputRegionArgs, RefusesWhatIsNotARegionWithTheArgumentNamed) {
  // Thirty-three rectangles exceed the limit of 32 while thirty-two are still accepted, pinning
  // the bound from both sides.
  json many = json::array();
  for (int i = 0; i < 33; ++i) many.push_back(rect(i, 0, 1, 1));
  json most = json::array();
  for (int i = 0; i < 32; ++i) most.push_back(rect(i, 0, 1, 1));
  EXPECT_TRUE(desktop::read_input_region(kCommand, {{"rects", most}}));

  struct Case {
    json args;
    const char* key;
    const char* reason;
  };
  // Nested failures are named by their path, such as rects[1].height. A string or null coordinate
  // fails as not a finite number, and values like 2e6 or 1e12 are out of range.
  const Case cases[] = {
      {json::array(), "rects", "the arguments must be an object"},
      {json::object(), "rects", "missing"},
      {{{"whole", "yes"}}, "whole", "must be a boolean"},
      {{{"whole", true}, {"rects", json::array()}}, "rects", "cannot go with the whole window"},
      {{{"rects", "all"}}, "rects", "must be a list"},
      {{{"rects", json::object()}}, "rects", "must be a list"},
      {{{"rects", many}}, "rects", "at most 32 rectangles"},
      {{{"rects", json::array({5})}}, "rects[0]", "must be an object"},
      {{{"rects", json::array({rect(0, 0, 1, 1), json{{"x", 1}, {"y", 1}, {"width", 2}}})}},
       "rects[1].height",
       "missing"},
      {{{"rects", json::array({json{{"x", "1"}, {"y", 1}, {"width", 2}, {"height", 2}}})}},
       "rects[0].x",
       "must be a finite number"},
      {{{"rects", json::array({json{{"x", 1}, {"y", nullptr}, {"width", 2}, {"height", 2}}})}},
       "rects[0].y",
       "must be a finite number"},
      {{{"rects", json::array({rect(0, 0, -1, 4)})}}, "rects[0].width", "must not be negative"},
      {{{"rects", json::array({rect(0, 0, 4, -0.5)})}}, "rects[0].height", "must not be negative"},
      {{{"rects", json::array({rect(2e6, 0, 4, 4)})}}, "rects[0].x", "is out of range"},
      {{{"rects", json::array({rect(0, 0, 4, 1e12)})}}, "rects[0].height", "is out of range"},
  };
  for (const auto& c : cases) {
    const auto region = desktop::read_input_region(kCommand, c.args);
    ASSERT_FALSE(region) << c.args.dump();
    EXPECT_EQ(region.error().kind, base::ErrorKind::invalid) << c.args.dump();
    EXPECT_EQ(region.error().text,
              std::string("invalid args `") + c.key + "` for command `" + kCommand + "`: " + c.reason)
        << c.args.dump();
  }
}

}  // namespace
