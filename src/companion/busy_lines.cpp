#include "companion/busy_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "companion/pet_lines.hpp"
#include "companion/proactive_lines.hpp"
#include "companion/profile_rules.hpp"

namespace companion {

LineVariant busy_state_line(const models::AppConfig& config, std::string_view activity_state,
                            uint32_t remaining_seconds) {
  const LineVoice voice = line_voice(config);
  const std::string eta = format_eta(voice.english ? "en" : "id", remaining_seconds);
  if (activity_state == "feeding") {
    return {voice.english ? fmt::format("I am still eating now, {}. I cannot answer properly yet. Give me "
                                        "about {}, then I can chat again.",
                                        voice.user, eta)
                          : fmt::format("Aku masih makan dulu, {}. Aku belum bisa jawab pertanyaan dulu. "
                                        "Kasih aku sekitar {}, habis itu kita ngobrol lagi.",
                                        voice.user, eta),
            "happy"};
  }
  if (activity_state == "resting") {
    return {voice.english ? fmt::format("I am still recharging in rest mode, {}. I cannot answer properly "
                                        "yet. I will be back in about {}.",
                                        voice.user, eta)
                          : fmt::format("Aku masih mode istirahat recharge, {}. Aku belum bisa jawab "
                                        "pertanyaan dulu. Aku balik sekitar {}.",
                                        voice.user, eta),
            "sleepy"};
  }
  return {voice.english ? fmt::format("My energy is depleted, {}. I cannot answer questions now because I "
                                      "must sleep. I will wake in about {}.",
                                      voice.user, eta)
                        : fmt::format("Energi aku habis, {}. Aku belum bisa jawab pertanyaan sekarang karena "
                                      "harus tidur. Aku bangun sekitar {}.",
                                      voice.user, eta),
          "sleepy"};
}

LineVariant hungry_state_line(const models::AppConfig& config, uint32_t hunger) {
  const LineVoice voice = line_voice(config);
  if (voice.english) {
    return {fmt::format("My food reserve is very low now ({}/100), {}. I cannot answer properly "
                        "before a feed. Please press Feed first, then I will continue.",
                        hunger, voice.user),
            "worried"};
  }
  return {fmt::format("Cadangan makan aku tinggal sedikit banget ({}/100), {}. {} belum bisa jawab "
                      "pertanyaan dengan baik sebelum di-feed. Tolong klik Feed dulu ya, habis itu "
                      "aku lanjut.",
                      hunger, voice.user, voice.companion),
          "worried"};
}

uint32_t busy_remaining_seconds(const models::VoxaProfile& profile, const models::Clock& clock) {
  int64_t seconds = companion::seconds_until(profile.activity_until, clock.now());
  if (seconds <= 0) return 0;
  if (const auto nominal = activity_length_seconds(profile.activity_state)) {
    seconds = std::min(seconds, *nominal);
  }
  return static_cast<uint32_t>(std::min<int64_t>(seconds, std::numeric_limits<uint32_t>::max()));
}

}  // namespace companion
