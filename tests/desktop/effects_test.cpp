/*
 * Tests how a page's sound effect is read from its arguments, drawn as samples and named.
 * read_effect turns a name, a list of four-number tones and a volume into an Effect, or into an
 * error that names the command. render_effect draws the tones at a given sample rate, and the test
 * checks it sample by sample against a model of the page's own oscillators. effect_sample_name
 * gives a name that follows the tones but not the volume.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/effects.hpp"

namespace {

using desktop::EffectTone;
using json = nlohmann::json;

constexpr const char* kCommand = "plugin:sound|play";

// Each tone is a frequency, a length in ms, a pause in ms and a gain, in the order read_effect
// reads them.
const json kTap = json::array({json::array({740, 50, 0, 0.045}), json::array({980, 50, 20, 0.038})});

TEST(EffectArgs, ReadsTheSoundsOfThePageAndRefusesAnythingUnbounded) {
  const auto tap = desktop::read_effect(kCommand, {{"name", "tap"}, {"tones", kTap}, {"volume", 0.78}});
  ASSERT_TRUE(tap) << tap.error();
  EXPECT_EQ(tap->name, "tap");
  ASSERT_EQ(tap->tones.size(), 2U);
  EXPECT_EQ(tap->tones[1].freq, 980);
  EXPECT_EQ(tap->tones[1].pause_ms, 20);
  EXPECT_DOUBLE_EQ(tap->tones[0].gain, 0.045);
  EXPECT_DOUBLE_EQ(tap->volume, 0.78);

  json many = json::array();
  // 17 tones, one more than the limit of 16.
  for (int i = 0; i < 17; ++i) many.push_back(json::array({440, 50, 0, 0.03}));
  struct Case {
    const char* what;
    json args;
    const char* says;
  };
  const Case cases[] = {
      {"no name", {{"tones", kTap}, {"volume", 1}}, "name"},
      {"a name that is no sound's", {{"name", "../tap"}, {"tones", kTap}, {"volume", 1}}, "a-z"},
      {"no tones", {{"name", "tap"}, {"tones", json::array()}, {"volume", 1}}, "1 to 16 tones"},
      {"too many tones", {{"name", "tap"}, {"tones", many}, {"volume", 1}}, "1 to 16 tones"},
      {"a tone of three values", {{"name", "tap"}, {"tones", {{740, 50, 0}}}, {"volume", 1}}, "tones[0]"},
      {"a tone as text", {{"name", "tap"}, {"tones", {{"740", 50, 0, 0.04}}}, {"volume", 1}}, "frequency"},
      {"an inaudible frequency", {{"name", "tap"}, {"tones", {{5, 50, 0, 0.04}}}, {"volume", 1}}, "frequency"},
      {"a tone of a minute", {{"name", "tap"}, {"tones", {{740, 60000, 0, 0.04}}}, {"volume", 1}}, "length"},
      {"a gain past full scale", {{"name", "tap"}, {"tones", {{740, 50, 0, 3}}}, {"volume", 1}}, "gain"},
      {"no volume", {{"name", "tap"}, {"tones", kTap}}, "volume"},
      {"a volume past 1", {{"name", "tap"}, {"tones", kTap}, {"volume", 1.7}}, "volume"},
  };
  for (const Case& c : cases) {
    const auto effect = desktop::read_effect(kCommand, c.args);
    ASSERT_FALSE(effect) << c.what;
    // Each error must name both the part that failed and the command.
    EXPECT_NE(effect.error().text.find(c.says), std::string::npos) << c.what << ": " << effect.error().text;
    EXPECT_NE(effect.error().text.find(kCommand), std::string::npos) << c.what;
  }
}

// Web Audio's envelope of a tone: 0.0001, up to the peak in 10 ms, down to
// 0.0001 at the tone's end, held there to the oscillator's stop 20 ms later.
double envelope(double t, double length, double peak) {
  // Exponential rise: at t = 5 ms with a peak of 0.045, this gives sqrt(0.0001 × 0.045), about
  // 0.0021.
  if (t < 0.01) return 0.0001 * std::pow(peak / 0.0001, t / 0.01);
  // Exponential fall from the peak at 10 ms down to 0.0001 at the tone's length.
  if (t < length) return peak * std::pow(0.0001 / peak, (t - 0.01) / (length - 0.01));
  return 0.0001;
}

TEST(EffectRendering, DrawsEachToneAsThePagesOscillatorsWould) {
  const std::vector<EffectTone> tap = {{740, 50, 0, 0.045}, {980, 50, 20, 0.038}};
  const auto pcm = desktop::render_effect(tap, 48'000);
  // 100 ms of tones and the second oscillator's 20 ms after them.
  EXPECT_EQ(pcm.size(), 5'760U);
  EXPECT_EQ(desktop::effect_frames(tap, 48'000), pcm.size());  // known before rendering
  const double pi = 3.141592653589793;
  // The samples sit at the edges: 480 is the first peak at 10 ms, 2,399 and 2,400 straddle the
  // switch at 50 ms, 2,880 is the second peak, and 5,759 is the last frame.
  for (int i : {0, 120, 480, 1'000, 2'399, 2'400, 2'500, 2'880, 4'000, 5'000, 5'759}) {
    const double t = i / 48'000.0;
    const auto& tone = t < 0.05 ? tap[0] : tap[1];
    // The second tone starts at 50 ms, right after the first, and its phase is counted from there.
    const double at = t < 0.05 ? 0 : 0.05;
    const double want = envelope(t - at, tone.ms / 1000, tone.gain) * std::sin(2 * pi * tone.freq * (t - at));
    // The first tone's tail runs under the second's first 20 ms.
    const double tail = t >= 0.05 && t < 0.07 ? 0.0001 * std::sin(2 * pi * 740 * t) : 0;
    EXPECT_NEAR(pcm[i], want + tail, 1e-6) << "sample " << i;
  }
  float loudest = 0;
  for (float v : pcm) loudest = std::max(loudest, std::abs(v));
  // The envelope peaks at 0.045 where the sine need not.
  EXPECT_LE(loudest, 0.045);
  EXPECT_GT(loudest, 0.035);
}

TEST(EffectRendering, NamesASampleByItsSoundAndItsTones) {
  desktop::Effect a{"tap", {{740, 50, 0, 0.045}}, 1};
  desktop::Effect louder = a;
  louder.volume = 0.3;
  desktop::Effect changed = a;
  changed.tones[0].freq = 741;
  // The volume does not change the name, but changing one tone's frequency does.
  EXPECT_EQ(desktop::effect_sample_name(a), desktop::effect_sample_name(louder));
  EXPECT_NE(desktop::effect_sample_name(a), desktop::effect_sample_name(changed));
  EXPECT_TRUE(desktop::effect_sample_name(a).starts_with("tavizo-tap-"));
}

}  // namespace
