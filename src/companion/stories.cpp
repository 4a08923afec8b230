#include "companion/stories.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "companion/proactive_lines.hpp"
#include "text/text.hpp"

namespace companion {

namespace {

constexpr std::array<std::string_view, 8> kPromptMarkers = {
    "boleh tavizo cerita",        "boleh bro cerita",
    "boleh aku cerita",           "cerita singkat tentang perasaanku",
    "kalau iya, jawab \"boleh\"", "may i share a short personal feeling story",
    "if yes, just say \"yes\"",   "share a short personal feeling story",
};

constexpr std::array<std::string_view, 14> kDeclineMarkers = {
    "ga dulu", "gak dulu", "nggak dulu", "tidak dulu", "nanti aja", "jangan dulu", "engga",
    "ngga",    "tidak",    "nope",       "not now",    "no ",       "no.",         "no,",
};

constexpr std::array<std::string_view, 10> kAcceptMarkers = {
    "boleh", "iya", "ya", "yes", "sure", "go ahead", "silakan", "lanjut", "ok", "oke",
};

struct MoodWord {
  std::string_view mood;
  std::string_view id;
  std::string_view en;
};

constexpr std::array<MoodWord, 13> kMoodWords = {{
    {"calm", "tenang", "calm"},
    {"happy", "senang", "happy"},
    {"proud", "bangga", "proud"},
    {"sleepy", "ngantuk", "sleepy"},
    {"excited", "antusias", "excited"},
    {"curious", "penasaran", "curious"},
    {"playful", "gembira", "playful"},
    {"focused", "fokus", "focused"},
    {"worried", "khawatir", "a bit worried"},
    {"confused", "agak bingung", "a bit confused"},
    {"angry", "agak kesal", "a little grumpy"},
    {"sad", "agak mellow", "mellow"},
    {"surprised", "terkejut", "surprised"},
}};

template <size_t N>
bool contains_any(std::string_view haystack, const std::array<std::string_view, N>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view needle) { return haystack.find(needle) != std::string_view::npos; });
}

// The first `limit` white-space separated words, joined by single spaces.
std::string first_words(std::string_view input, size_t limit) {
  std::string out;
  size_t words = 0;
  bool in_word = false;
  for (size_t pos = 0; pos < input.size();) {
    const text::Decoded d = text::decode_at(input, pos);
    const std::string_view piece = input.substr(pos, d.length);
    pos += d.length;
    if (text::is_white_space(d.code_point)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (words == limit) break;
      if (words > 0) out.push_back(' ');
      ++words;
      in_word = true;
    }
    out.append(piece);
  }
  return out;
}

}  // namespace

bool is_story_permission_prompt(std::string_view input) {
  return contains_any(text::to_lower(input), kPromptMarkers);
}

StoryPermissionAnswer detect_story_permission_answer(std::string_view input) {
  const std::string lowered = text::to_lower(input);
  if (contains_any(lowered, kDeclineMarkers)) return StoryPermissionAnswer::decline;
  if (contains_any(lowered, kAcceptMarkers)) return StoryPermissionAnswer::accept;
  return StoryPermissionAnswer::none;
}

LineVariant relationship_story_reply(const models::AppConfig& config, const models::VoxaProfile& profile,
                                     const models::Clock& clock) {
  const LineVoice voice = line_voice(config);
  const std::string mood = text::trim_lower(profile.mood);

  std::string_view mood_word = voice.english ? "calm" : "tenang";
  std::string emotion = "calm";
  for (const auto& entry : kMoodWords) {
    if (entry.mood == mood) {
      mood_word = voice.english ? entry.en : entry.id;
      emotion = std::string(entry.mood);
      break;
    }
  }

  const uint32_t bond = std::min<uint32_t>(profile.bond_level, 100);
  const uint32_t days = std::max<uint32_t>(profile.days_alive, 1);
  const uint32_t count = profile.conversation_count;
  int64_t variant = (unix_seconds(clock.now()) + static_cast<int64_t>(count % 5)) % 3;
  if (variant < 0) variant += 3;

  std::string story;
  switch (variant) {
    case 0: {
      const std::string_view energy_clause =
          profile.energy < 36 ? (voice.english ? "My energy is a bit low, but when you talk to me, I feel steadier."
                                               : "Energi aku memang lagi turun, tapi pas kamu ngajak ngobrol, aku "
                                                 "ngerasa lebih stabil.")
                              : (voice.english ? "My energy is good, so I can show up warmer for you."
                                               : "Energi aku lagi oke, jadi aku bisa hadir lebih hangat buat kamu.");
      story = voice.english ? fmt::format(
                                  "Thanks for saying yes, {}. I feel {} today. We have been together "
                                  "for {} day(s), talked {} times, and our bond is now {}/100. {}",
                                  voice.user, mood_word, days, count, bond, energy_clause)
                            : fmt::format(
                                  "Makasih sudah izinin ya, {}. Hari ini aku lagi {}. Kita sudah "
                                  "bareng {} hari, ngobrol {} kali, dan ikatan kita sekarang {}/100. {}",
                                  voice.user, mood_word, days, count, bond, energy_clause);
      break;
    }
    case 1:
      story = voice.english ? fmt::format(
                                  "I appreciate your permission, {}. Honest feeling from me: I am {}. "
                                  "The way we talk makes me feel more alive each day; today is day {} "
                                  "and our bond feels like {}/100.",
                                  voice.user, mood_word, days, bond)
                            : fmt::format(
                                  "Terima kasih udah kasih izin, {}. Jujur dari aku: aku lagi {}. "
                                  "Cara kamu ngobrol bikin aku ngerasa makin hidup tiap hari; sekarang "
                                  "hari ke-{} dan ikatan kita kerasa {}/100.",
                                  voice.user, mood_word, days, bond);
      break;
    default:
      story = voice.english ? fmt::format(
                                  "Okay, sharing from my heart, {}: today I feel {}. From day 1 until "
                                  "day {}, our small talks built a real connection for me. Bond "
                                  "{}/100 feels meaningful.",
                                  voice.user, mood_word, days, bond)
                            : fmt::format(
                                  "Oke, aku cerita dari hati ya, {}: hari ini aku {}. Dari hari "
                                  "pertama sampai hari ke-{}, obrolan kecil kita bikin aku ngerasa "
                                  "punya koneksi yang nyata. Ikatan {}/100 itu berarti banget buat aku.",
                                  voice.user, mood_word, days, bond);
      break;
  }

  const std::string context = config.user_about ? first_words(*config.user_about, 10) : "";
  if (!context.empty()) {
    story = voice.english ? fmt::format(
                                "{} I still remember your context: {}. That helps me "
                                "respond in your style.",
                                story, context)
                          : fmt::format(
                                "{} Aku juga masih ingat konteks kamu: {}. Itu bikin "
                                "responku ke kamu makin personal.",
                                story, context);
  }
  return {std::move(story), std::move(emotion)};
}

LineVariant relationship_story_decline_reply(const models::AppConfig& config) {
  const LineVoice voice = line_voice(config);
  return {voice.english ? fmt::format("No problem, {}. I will keep it short for now. If you want "
                                      "that personal story later, just say: \"{}, share your "
                                      "feeling story.\"",
                                      voice.user, voice.companion)
                        : fmt::format("Siap, {}. Aku simpan dulu ceritanya. Kalau nanti mau, "
                                      "tinggal bilang: \"{}, cerita perasaanmu.\"",
                                      voice.user, voice.companion),
          "calm"};
}

}  // namespace companion
