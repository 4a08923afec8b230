/*
 * Builds the companion's chat replies, in Indonesian or English, for when it cannot talk. Each
 * reply takes a fixed EmotionLine, fills its placeholders with fmt, and returns the text together
 * with that line's emotion. line_voice reads the config and supplies the language flag plus the
 * user and companion names. busy_remaining_seconds gives the time left, which busy_state_line
 * turns into an ETA through format_eta.
 */
#include "companion/busy_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "companion/pet_lines.hpp"
#include "companion/proactive_lines.hpp"
#include "companion/profile_rules.hpp"
#include "text/bilingual.hpp"

namespace companion {

namespace {

using text::EmotionLine;

// Placeholders: the user, then the time left.
constexpr EmotionLine kFeeding = {"happy",
                                  "Aku masih makan dulu, {}. Aku belum bisa jawab pertanyaan dulu. "
                                  "Kasih aku sekitar {}, habis itu kita ngobrol lagi.",
                                  "I am still eating now, {}. I cannot answer properly yet. Give me "
                                  "about {}, then I can chat again."};
constexpr EmotionLine kResting = {"sleepy",
                                  "Aku masih mode istirahat recharge, {}. Aku belum bisa jawab "
                                  "pertanyaan dulu. Aku balik sekitar {}.",
                                  "I am still recharging in rest mode, {}. I cannot answer properly "
                                  "yet. I will be back in about {}."};
constexpr EmotionLine kForcedSleep = {"sleepy",
                                      "Energi aku habis, {}. Aku belum bisa jawab pertanyaan sekarang karena "
                                      "harus tidur. Aku bangun sekitar {}.",
                                      "My energy is depleted, {}. I cannot answer questions now because I "
                                      "must sleep. I will wake in about {}."};

// Placeholders: the food reserve, the user, then (Indonesian only) the companion.
constexpr EmotionLine kHungry = {"worried",
                                 "Cadangan makan aku tinggal sedikit banget ({}/100), {}. {} belum bisa jawab "
                                 "pertanyaan dengan baik sebelum di-feed. Tolong klik Feed dulu ya, habis itu "
                                 "aku lanjut.",
                                 "My food reserve is very low now ({}/100), {}. I cannot answer properly "
                                 "before a feed. Please press Feed first, then I will continue."};

// fmt::runtime is needed because the template is chosen by language at run time. Arguments fill
// placeholders in order, and unused trailing arguments are ignored, which lets the English hungry
// line leave out the companion name.
template <class... Args>
LineVariant say(const EmotionLine& line, bool english, const Args&... args) {
  return {fmt::format(fmt::runtime(line.text.in(english)), args...), std::string(line.emotion)};
}

}  // namespace

LineVariant busy_state_line(const models::AppConfig& config, std::string_view activity_state,
                            uint32_t remaining_seconds) {
  const LineVoice voice = line_voice(config);
  // The ETA uses the same language as the line, passed as "en" or "id".
  const std::string eta = format_eta(voice.english ? "en" : "id", remaining_seconds);
  // Exact comparison: "Feeding" or any unknown state gets the forced-sleep line.
  const EmotionLine& line = activity_state == "feeding"   ? kFeeding
                            : activity_state == "resting" ? kResting
                                                          : kForcedSleep;
  return say(line, voice.english, voice.user, eta);
}

LineVariant hungry_state_line(const models::AppConfig& config, uint32_t hunger) {
  const LineVoice voice = line_voice(config);
  // Arguments follow the Indonesian template: reserve, user, companion.
  return say(kHungry, voice.english, hunger, voice.user, voice.companion);
}

uint32_t busy_remaining_seconds(const models::VoxaProfile& profile, const models::Clock& clock) {
  int64_t seconds = companion::seconds_until(profile.activity_until, clock.now());
  // A zero or negative result means the activity is over.
  if (seconds <= 0) return 0;
  if (const auto nominal = activity_length_seconds(profile.activity_state)) {
    // Keeps a backward clock jump from inflating the ETA. Example: with a nominal length of 600
    // and an end 5000 seconds ahead, the result is 600.
    seconds = std::min(seconds, *nominal);
  }
  // The last cap keeps the cast inside uint32 range when there is no nominal length for the state.
  return static_cast<uint32_t>(std::min<int64_t>(seconds, std::numeric_limits<uint32_t>::max()));
}

}  // namespace companion
