/*
 * Turns the page's JSON arguments into a bounded Effect, renders its tones to mono float samples
 * the way the page's oscillators and exponential ramps would, and names the sample by a digest of
 * the tones. read_effect checks every value before anything is rendered. effect_frames and
 * render_effect both size the sound through tone_starts, so the room the player reserves matches
 * what it renders.
 */
#include "desktop/effects.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "desktop/plugins/args.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

// The quietest level of the envelope: where a tone starts and ends.
constexpr double kFloor = 0.0001;
// Each tone rises over kRiseS, and its oscillator runs kTailS past the tone's length at the floor
// level.
constexpr double kRiseS = 0.010;
constexpr double kTailS = 0.020;

struct Bound {
  const char* what;
  double low;
  double high;
};

// Wide enough for any sound the page's table holds, narrow enough that no
// call makes a long, loud or inaudible sample: 16 tones of at most 2 s.
constexpr Bound kBounds[] = {
    {"frequency", 20, 20'000},
    {"length", 10, 2'000},
    {"pause", 0, 2'000},
    {"gain", 0, 1},
};

// Lowercase letters, digits and underscore only, at most 40, because the name becomes part of the
// sample name in the server.
bool is_name(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A finite number within the bound, or the argument error for `where`.
base::Result<double> bounded(std::string_view command, std::string_view where, const json& v, const Bound& bound) {
  // Integers and floats both pass; a missing value arrives as null and fails.
  if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= bound.low && v.get<double>() <= bound.high)
    return v.get<double>();
  char range[64];
  // Gives, e.g., "gain must be a number from 0 to 1".
  std::snprintf(range, sizeof range, "%s must be a number from %g to %g", bound.what, bound.low, bound.high);
  return base::fail(base::ErrorKind::invalid, invalid_args(command, where, range));
}

base::Result<EffectTone> read_tone(std::string_view command, const json& tone, std::size_t index) {
  const std::string where = "tones[" + std::to_string(index) + "]";
  if (!tone.is_array() || tone.size() != 4)
    return base::fail(base::ErrorKind::invalid,
                      invalid_args(command, where, "must be [frequency, length, pause, gain]"));
  double values[4];
  // kBounds follows the order of the tone array, so each value is checked against its own bound;
  // TRY returns the first failure.
  for (std::size_t i = 0; i < 4; ++i) values[i] = TRY(bounded(command, where, tone[i], kBounds[i]));
  return EffectTone{values[0], values[1], values[2], values[3]};
}

// Web Audio's exponential ramp from `from` at 0 to `to` at `length`.
double ramp(double from, double to, double at, double length) {
  // From 0.0001 to 1 over 10 ms gives 0.01 at 5 ms; `from` must not be zero.
  return from * std::pow(to / from, at / length);
}

}  // namespace

base::Result<Effect> read_effect(std::string_view command, const json& args) {
  Effect effect;
  effect.name = TRY(text_arg(command, args, "name"));
  if (!is_name(effect.name))
    return base::fail(base::ErrorKind::invalid, invalid_args(command, "name", "must be 1 to 40 of a-z, 0-9 and _"));
  const auto tones = args.find("tones");
  if (tones == args.end() || !tones->is_array() || tones->empty() || tones->size() > kMaxEffectTones)
    return base::fail(
        base::ErrorKind::invalid,
        invalid_args(command, "tones", "must be a list of 1 to " + std::to_string(kMaxEffectTones) + " tones"));
  for (std::size_t i = 0; i < tones->size(); ++i) effect.tones.push_back(TRY(read_tone(command, (*tones)[i], i)));
  const auto volume = args.find("volume");
  // A missing volume becomes null and fails the bound, so the page must send one even though
  // Effect defaults to 1.
  effect.volume = TRY(bounded(command, "volume", volume == args.end() ? json() : *volume, {"volume", 0, 1}));
  return effect;
}

namespace {

// Each tone starts when the one before it and its pause have passed; the
// sound ends with the last oscillator's stop.
double tone_starts(std::span<const EffectTone> tones, std::vector<double>* starts) {
  // Tones of 100 ms with a 50 ms pause, then 200 ms, start at 0 and 0.15 s and end at max(0.12,
  // 0.37) = 0.37 s.
  double at = 0, end = 0;
  for (const EffectTone& tone : tones) {
    if (starts) starts->push_back(at);
    end = std::max(end, at + tone.ms / 1000 + kTailS);
    at += (tone.ms + tone.pause_ms) / 1000;
  }
  return end;
}

}  // namespace

std::size_t effect_frames(std::span<const EffectTone> tones, int rate) {
  // ceil renders a fractional last frame in full; render_effect sizes its buffer the same way, so
  // the two counts agree.
  return static_cast<std::size_t>(std::ceil(tone_starts(tones, nullptr) * rate));
}

std::vector<float> render_effect(std::span<const EffectTone> tones, int rate) {
  std::vector<double> starts;
  const double end = tone_starts(tones, &starts);
  std::vector<float> pcm(static_cast<std::size_t>(std::ceil(end * rate)), 0.0F);
  for (std::size_t k = 0; k < tones.size(); ++k) {
    const EffectTone& tone = tones[k];
    const double length = tone.ms / 1000;
    // Holding the peak at or above kFloor keeps the ramp's ratio finite; a gain of 0 gives a tone
    // at the floor level.
    const double peak = std::max(kFloor, tone.gain);
    // Tones are added into the buffer, so a tail that overlaps the next tone sums with it.
    const auto first = static_cast<std::size_t>(std::ceil(starts[k] * rate));
    const auto last = std::min(pcm.size(), static_cast<std::size_t>(std::ceil((starts[k] + length + kTailS) * rate)));
    for (std::size_t i = first; i < last; ++i) {
      const double t = static_cast<double>(i) / rate - starts[k];
      // Rise to the peak over kRiseS, fall to kFloor by the tone's length, then hold kFloor
      // through the tail; a 10 ms tone, the shortest allowed, has no fall at all.
      const double gain = t < kRiseS   ? ramp(kFloor, peak, t, kRiseS)
                          : t < length ? ramp(peak, kFloor, t - kRiseS, length - kRiseS)
                                       : kFloor;
      // t counts from the tone's own start, so each oscillator begins at phase zero.
      pcm[i] += static_cast<float>(gain * std::sin(2 * std::numbers::pi * tone.freq * t));
    }
  }
  return pcm;
}

std::string effect_sample_name(const Effect& effect) {
  // FNV-1a over the tones' values as the page sent them.
  std::uint64_t hash = 1469598103934665603ULL;
  for (const EffectTone& tone : effect.tones) {
    for (double v : {tone.freq, tone.ms, tone.pause_ms, tone.gain}) {
      char text[32];
      // %.17g writes distinct doubles as distinct text, and the ";" keeps adjacent values apart in
      // the hash.
      const int n = std::snprintf(text, sizeof text, "%.17g;", v);
      for (int i = 0; i < n; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 1099511628211ULL;
      }
    }
  }
  // Sixteen hex digits and the terminator.
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
  // Starts with the same prefix as kOurs in effect_player.cpp, which clean_up_then_start uses to
  // find samples left by an earlier run.
  return "tavizo-" + effect.name + "-" + digest;
}

}  // namespace desktop
