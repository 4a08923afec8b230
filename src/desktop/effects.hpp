#pragma once

// The page's short sound effects (beeps and chirps), played by the program
// through the desktop's sound server instead of the page's Web Audio context.
// At rest the companion chirps several times a minute; each chirp through Web
// Audio wakes the web engine's whole audio pipeline (its stream started,
// rendered and stopped again), which cost more than everything else the
// companion does at rest. A sample kept in the sound server's cache plays
// with one message. The page synthesises nothing here: it sends the tones of
// its sound table, and the program renders them exactly as the page's
// oscillators would.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace desktop {

// One tone: a sine at `freq` Hz for `ms`, rising from silence to `gain` in
// 10 ms and falling back over the rest; the next tone starts `pause_ms` after
// it ends.
struct EffectTone {
  double freq = 0;
  double ms = 0;
  double pause_ms = 0;
  double gain = 0;
};

struct Effect {
  std::string name;  // the page's name of the sound, "emotion_happy"
  std::vector<EffectTone> tones;
  double volume = 1;  // 0..1, a linear factor on every tone's gain
};

inline constexpr int kEffectRate = 48'000;
inline constexpr std::size_t kMaxEffectTones = 16;

// Reads the arguments of "plugin:sound|play":
// {"name": "tap", "tones": [[freq, ms, pauseMs, gain], ...], "volume": 0.8}.
// Every value is bounded, so no call can make a long or loud sample.
base::Result<Effect> read_effect(std::string_view command, const nlohmann::json& args);

// How many samples `render_effect` makes of these tones: up to the last
// oscillator's stop.
std::size_t effect_frames(std::span<const EffectTone> tones, int rate = kEffectRate);

// The sound as mono float samples at `rate`, at the tones' own gains (the
// volume is applied when it plays): each tone's envelope as Web Audio's
// exponential ramps draw it, up to its oscillator's stop 20 ms after its end.
std::vector<float> render_effect(std::span<const EffectTone> tones, int rate = kEffectRate);

// The name of the sound's sample in the server's cache: the page's name and a
// digest of its tones, so a changed table never plays an old sample.
std::string effect_sample_name(const Effect& effect);

}  // namespace desktop
