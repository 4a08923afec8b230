/*
 * Handles the companion's offer to tell a feeling story. It recognises the offer in an assistant
 * text, classifies the user's reply by substring markers, and writes either the story or a short
 * decline reply in the voice's language. The story takes one of three bilingual templates, picked
 * from the clock and the conversation count. It fills in the mood word, the age in days and the
 * bond; the first template also gets the conversation count and an energy clause. When the user
 * wrote about themself, the first ten words of that text are appended.
 */
#include "companion/stories.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "companion/proactive_lines.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace companion {

namespace {

// Matched against the lower-cased text anywhere in it, so every marker must itself be lower case.
constexpr std::array<std::string_view, 8> kPromptMarkers = {
    "boleh tavizo cerita",        "boleh bro cerita",
    "boleh aku cerita",           "cerita singkat tentang perasaanku",
    "kalau iya, jawab \"boleh\"", "may i share a short personal feeling story",
    "if yes, just say \"yes\"",   "share a short personal feeling story",
};

// A bare "no" is listed only with a following space, full stop or comma.
constexpr std::array<std::string_view, 14> kDeclineMarkers = {
    "ga dulu", "gak dulu", "nggak dulu", "tidak dulu", "nanti aja", "jangan dulu", "engga",
    "ngga",    "tidak",    "nope",       "not now",    "no ",       "no.",         "no,",
};

// For example, "boleh dong" accepts, while "nggak dulu, nanti boleh" declines because declines are
// tested first.
constexpr std::array<std::string_view, 10> kAcceptMarkers = {
    "boleh", "iya", "ya", "yes", "sure", "go ahead", "silakan", "lanjut", "ok", "oke",
};

using text::Bilingual;

// How the story names each mood; the mood is also the emotion the story shows.
constexpr std::array<text::EmotionLine, 13> kMoodWords = {{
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
// Used when the mood matches none of the thirteen rows; the emotion then stays "calm".
constexpr Bilingual kDefaultMoodWord = {"tenang", "calm"};

constexpr Bilingual kLowEnergyClause = {
    "Energi aku memang lagi turun, tapi pas kamu ngajak ngobrol, aku ngerasa lebih stabil.",
    "My energy is a bit low, but when you talk to me, I feel steadier."};
constexpr Bilingual kGoodEnergyClause = {"Energi aku lagi oke, jadi aku bisa hadir lebih hangat buat kamu.",
                                         "My energy is good, so I can show up warmer for you."};

// The three stories, chosen by the clock. Placeholders: user, mood word, days,
// then the first story's count, bond and energy clause, the others' bond.
constexpr std::array<Bilingual, 3> kStories = {{
    {"Makasih sudah izinin ya, {}. Hari ini aku lagi {}. Kita sudah "
     "bareng {} hari, ngobrol {} kali, dan ikatan kita sekarang {}/100. {}",
     "Thanks for saying yes, {}. I feel {} today. We have been together "
     "for {} day(s), talked {} times, and our bond is now {}/100. {}"},
    {"Terima kasih udah kasih izin, {}. Jujur dari aku: aku lagi {}. "
     "Cara kamu ngobrol bikin aku ngerasa makin hidup tiap hari; sekarang "
     "hari ke-{} dan ikatan kita kerasa {}/100.",
     "I appreciate your permission, {}. Honest feeling from me: I am {}. "
     "The way we talk makes me feel more alive each day; today is day {} "
     "and our bond feels like {}/100."},
    {"Oke, aku cerita dari hati ya, {}: hari ini aku {}. Dari hari "
     "pertama sampai hari ke-{}, obrolan kecil kita bikin aku ngerasa "
     "punya koneksi yang nyata. Ikatan {}/100 itu berarti banget buat aku.",
     "Okay, sharing from my heart, {}: today I feel {}. From day 1 until "
     "day {}, our small talks built a real connection for me. Bond "
     "{}/100 feels meaningful."},
}};

// Placeholders: the story, then the first words of what the user wrote about themselves.
constexpr Bilingual kContextClause = {
    "{} Aku juga masih ingat konteks kamu: {}. Itu bikin "
    "responku ke kamu makin personal.",
    "{} I still remember your context: {}. That helps me "
    "respond in your style."};

// Placeholders: user, then the companion.
constexpr Bilingual kDeclineReply = {
    "Siap, {}. Aku simpan dulu ceritanya. Kalau nanti mau, "
    "tinggal bilang: \"{}, cerita perasaanmu.\"",
    "No problem, {}. I will keep it short for now. If you want "
    "that personal story later, just say: \"{}, share your "
    "feeling story.\""};

template <size_t N>
bool contains_any(std::string_view haystack, const std::array<std::string_view, N>& needles) {
  // True as soon as any needle occurs anywhere in the haystack; an empty needle list gives false.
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
      // The limit is checked as a new word begins, so a limit of 0 gives an empty string and
      // trailing space never adds anything.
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
  // Trimmed and lower-cased first, so " Happy " finds the "happy" row.
  const std::string mood = text::trim_lower(profile.mood);

  std::string_view mood_word = kDefaultMoodWord.in(voice.english);
  std::string emotion = "calm";
  for (const auto& entry : kMoodWords) {
    if (entry.emotion == mood) {
      mood_word = entry.text.in(voice.english);
      emotion = std::string(entry.emotion);
      break;
    }
  }

  // The bond shown is capped at 100 and the day count is at least 1, so a newborn reads "day 1".
  const uint32_t bond = std::min<uint32_t>(profile.bond_level, 100);
  const uint32_t days = std::max<uint32_t>(profile.days_alive, 1);
  const uint32_t count = profile.conversation_count;
  // Example: at 1000 seconds with a count of 12, 12 % 5 = 2 and 1002 % 3 = 0, so the first
  // template is used. Before 1970 the remainder can be negative, which the next line corrects.
  int64_t variant = (unix_seconds(clock.now()) + static_cast<int64_t>(count % 5)) % 3;
  if (variant < 0) variant += 3;

  const std::string_view story_text = kStories[static_cast<size_t>(variant)].in(voice.english);
  std::string story;
  // The argument count matches each template's placeholders: six for the first, four for the
  // others.
  if (variant == 0) {
    const std::string_view energy_clause =
        (profile.energy < 36 ? kLowEnergyClause : kGoodEnergyClause).in(voice.english);
    story = fmt::format(fmt::runtime(story_text), voice.user, mood_word, days, count, bond, energy_clause);
  } else {
    story = fmt::format(fmt::runtime(story_text), voice.user, mood_word, days, bond);
  }

  // No text, or one with no words, gives an empty context, and then no clause is appended.
  const std::string context = config.user_about ? first_words(*config.user_about, 10) : "";
  if (!context.empty()) story = fmt::format(fmt::runtime(kContextClause.in(voice.english)), story, context);
  return {std::move(story), std::move(emotion)};
}

LineVariant relationship_story_decline_reply(const models::AppConfig& config) {
  const LineVoice voice = line_voice(config);
  // The decline reply always shows the "calm" emotion.
  return {fmt::format(fmt::runtime(kDeclineReply.in(voice.english)), voice.user, voice.companion), "calm"};
}

}  // namespace companion
