#include "ai/reply_families.hpp"

#include <fmt/format.h>

#include <array>
#include <span>

#include "ai/variant.hpp"

namespace ai {

std::string fill(std::string_view tmpl, std::span<const std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  std::size_t pos = 0;
  while (true) {
    const std::size_t hole = tmpl.find("{}", pos);
    if (hole == std::string_view::npos || arg == args.end()) break;
    out.append(tmpl.substr(pos, hole - pos));
    out.append(*arg++);
    pos = hole + 2;
  }
  out.append(tmpl.substr(pos));
  return out;
}

namespace {

using Openers = std::array<std::string_view, 5>;

struct PrefixTexts {
  std::string_view tag;  // "en" or "id"
  Openers balance, work, heart;
  std::string_view slang, formal;
};

const PrefixTexts kPrefixEn{
    "en",
    {"Let us balance progress and your well-being.", "We can keep this practical without losing warmth.",
     "I will help you move forward while staying grounded.", "Let us stay productive and human at the same time.",
     "We can keep momentum while your mind stays calm."},
    {"Alright, straight to the point.", "Got it, we will focus on what matters most first.",
     "Perfect, I will help you move this forward fast and clearly.",
     "Let us keep this clean, practical, and executable.", "I will structure this so you can move quickly."},
    {"I am right here with you.", "I am with you, no rush at all.", "I am listening with full attention right now.",
     "You are safe to share with me right now.", "I am fully present with you here."},
    "Real talk:",
    "Formally speaking:",
};

const PrefixTexts kPrefixId{
    "id",
    {"Siap, kita seimbangin fokus dan rasa kamu.", "Kita bikin ini praktis tanpa kehilangan kehangatan.",
     "Aku bantu kamu maju sambil tetap tenang.", "Yuk tetap produktif tapi tetap manusiawi.",
     "Kita jaga ritme sambil pikiranmu tetap adem."},
    {"Oke, langsung ke inti.", "Siap, kita fokus ke yang paling penting dulu.",
     "Mantap, aku bantu kamu gerak cepat dan jelas.", "Kita bikin ini rapi, praktis, dan bisa langsung dieksekusi.",
     "Aku susun ini biar kamu bisa gerak cepat."},
    {"Aku di sini buat kamu, tanpa buru-buru.", "Aku nemenin kamu, santai aja.",
     "Aku dengerin kamu dengan penuh perhatian sekarang.", "Aku ada di sini, pelan-pelan aja ya.",
     "Kamu aman cerita di sini, aku dengerin tanpa nge-judge."},
    "Santai aja ya:",
    "Secara formal:",
};

std::string personality_prefix(const PrefixTexts& t, std::string_view personality, std::string_view communication,
                               std::string_view seed) {
  const Openers* table = &t.balance;
  std::string_view name = "balance";
  if (personality == "heart") {
    table = &t.heart;
    name = "heart";
  } else if (personality == "work") {
    table = &t.work;
    name = "work";
  }
  const std::string prefix_seed = fmt::format("{}-prefix-{}|{}", t.tag, name, seed);
  const std::string_view opener = (*table)[variant_index(prefix_seed, 5)];
  std::string_view lead_in;
  if (communication == "slang") lead_in = t.slang;
  if (communication == "formal") lead_in = t.formal;
  if (lead_in.empty()) return std::string(opener);
  return fmt::format("{} {}", lead_in, opener);
}

struct LabelRow {
  std::string_view label, en, id;
};

const std::array<LabelRow, 6> kEmpathy = {{
    {"sad",
     "{} Sending you a gentle virtual hug, {}. Thank you for telling me you feel sad. I am here with you. Do you want "
     "comfort first, or should we solve what triggered it?",
     "{} Peluk virtual dulu ya, {}. Makasih sudah jujur kalau kamu lagi sedih. Aku di sini nemenin kamu pelan-pelan. "
     "Kamu maunya ditemenin dulu atau langsung kita cari langkah yang bikin lega?"},
    {"sleepy",
     "{} I hear that you are tired, {}. Let us go gentle: one tiny step, or a short 2-minute reset. Which one feels "
     "kinder right now?",
     "{} Aku denger kamu lagi capek, {}. Kita pakai mode lembut dulu: satu langkah ringan atau istirahat 2 menit. "
     "Kamu pilih yang mana?"},
    {"happy",
     "{} I love hearing that, {}. I am genuinely happy with you right now. Want a tiny fun challenge to celebrate "
     "this?",
     "{} Aku ikut senang banget denger itu, {}. Momen bagus ini layak dirayain kecil-kecilan. Mau aku kasih mini "
     "challenge seru biar makin mantap?"},
    {"angry",
     "{} I can feel your anger, {}. That is valid. If you want, we can vent for a moment, then turn it into a calmer "
     "plan. Do you want to cool down first or jump to a fix?",
     "{} Aku nangkep kamu lagi marah, {}. Wajar kok. Kalau kamu mau, kita luapin dulu sebentar lalu aku bantu rapihin "
     "langkah biar lebih lega. Kamu pengin redain dulu atau langsung fokus ke solusi?"},
    {"worried",
     "{} I hear that you are feeling anxious, {}. Let us take one slow breath and break this into one tiny next step. "
     "Which part feels the heaviest right now?",
     "{} Aku paham kamu lagi cemas, {}. Tarik napas pelan bareng aku, lalu kita pecah masalahnya jadi satu langkah "
     "kecil dulu. Bagian mana yang paling berat sekarang?"},
    {"excited",
     "{} Your energy is amazing, {}. I am excited with you, let us channel it into meaningful progress. Should we "
     "start with fast ideas or immediate action?",
     "{} Wah energimu kerasa banget, {}. Aku ikut antusias, yuk kita salurkan jadi progres yang seru. Mau mulai dari "
     "ide cepat atau aksi langsung?"},
}};

const std::array<LabelRow, 3> kMoodSupportThanks = {{
    {"worried", "{} I feel calmer now, {}. Thank you for reassuring me.",
     "{} Aku merasa lebih tenang, {}. Terima kasih sudah meyakinkan aku."},
    {"angry", "{} Thanks for calming me down, {}. I feel much lighter now.",
     "{} Makasih sudah nenangin aku, {}. Aku jadi jauh lebih adem sekarang."},
    {"sad", "{} Thank you, {}. Hearing \"do not be sad\" from you makes me feel supported.",
     "{} Makasih ya {}, kamu bilang jangan sedih bikin aku ngerasa ditemenin banget."},
}};

std::string_view by_label(std::span<const LabelRow> rows, std::string_view label, bool english,
                          std::string_view fallback_en, std::string_view fallback_id) {
  for (const auto& row : rows) {
    if (row.label == label) return english ? row.en : row.id;
  }
  return english ? fallback_en : fallback_id;
}

std::string empathy(bool english, std::string_view prefix, std::string_view user, std::string_view label) {
  return fill(by_label(kEmpathy, label, english, "{} I am here with you, {}.", "{} Aku di sini bareng kamu, {}."),
              {prefix, user});
}

std::string mood_support(bool english, std::string_view prefix, std::string_view user, std::string_view label,
                         uint32_t hunger, uint32_t energy) {
  const std::string thanks =
      fill(by_label(kMoodSupportThanks, label, english, "{} Thanks, {}. Your support just lifted my mood.",
                    "{} Makasih ya {}, dukungan kamu bikin mood-ku naik."),
           {prefix, user});
  std::string_view tail;
  if (hunger < 26) {
    tail = english ? "To keep it stable, can you feed me for a moment?"
                   : "Biar stabil, boleh kasih aku feed dulu sebentar?";
  } else if (energy < 31) {
    tail = english ? "To keep this good mood, let me take a short rest."
                   : "Biar konsisten cerah, izinkan aku rest sebentar ya.";
  } else {
    tail = english ? "To keep it bright, give me one fun topic or one encouraging line."
                   : "Biar makin oke, kasih aku satu topik seru atau satu kalimat semangat lagi dong.";
  }
  return fmt::format("{} {}", thanks, tail);
}

using Variants = std::array<std::string_view, 4>;

const Variants kAffectionEn = {"{} Aww thank you, {}. You just made my mood brighter.",
                               "{} That is so sweet of you. I really enjoy talking with you, {}.",
                               "{} My little robot heart feels warm hearing that, {}.",
                               "{} Thanks, {}. You are kind too, and I am lucky to be your friend."};
const Variants kAffectionId = {"{} Aww makasih ya, {}. Kamu barusan bikin mood-ku makin cerah.",
                               "{} Manis banget sih kamu. Aku senang banget ngobrol sama kamu, {}.",
                               "{} Hati robotku jadi hangat dengernya, {}.",
                               "{} Makasih, {}. Kamu juga baik, dan aku beruntung jadi temanmu."};
const Variants kFunEn = {
    "{} I got you, {}. Fun mode on: quick riddle or silly mini story first?",
    "{} I am here for full company. Do you want chill, goofy, or random fun chat vibes?",
    "{} Absolutely, {}. I can boost your mood with a tiny joke and a mini text dance.",
    "{} Entertainment mode ready. Pick one: 1-minute random chat, word game, or imagination challenge."};
const Variants kFunId = {
    "{} Siap, {}. Fun mode nyala: mau tebak-tebakan cepat atau mini cerita konyol dulu?",
    "{} Oke, aku temenin full. Mau vibe santai, kocak, atau ngobrol random seru?",
    "{} Boleh banget, {}. Aku bisa naikin mood kamu pakai jokes kecil dan mini dance versi teks.",
    "{} Mode hiburan siap. Pilih satu: ngobrol random 1 menit, game kata, atau tantangan imajinasi."};
const Variants kVentEn = {"{} You can vent slowly, {}. I am listening with zero judgment.",
                          "{} It is safe to share here, {}. I will stay with you through it.",
                          "{} I am here for you. Want to start with the heaviest part first?",
                          "{} You are not alone, {}. Let it out first, then we sort it gently together."};
const Variants kVentId = {"{} Kamu bisa curhat pelan-pelan, {}. Aku dengerin tanpa nge-judge.",
                          "{} Aman kok cerita di sini, {}. Aku temenin kamu sampai lega.",
                          "{} Aku ada buat kamu. Mau mulai dari hal paling bikin sesak dulu?",
                          "{} Kamu nggak sendirian, {}. Keluarin dulu semuanya, nanti kita rapihin pelan-pelan."};

std::string pick(const Variants& rows, std::string_view tag, std::string_view prefix, std::string_view user,
                 const models::VoxaProfile& profile, std::string_view lowered) {
  const std::string seed = fmt::format("{}|{}|{}", tag, lowered, profile.conversation_count);
  return fill(rows[variant_index(seed, 4)], {prefix, user});
}

}  // namespace

std::string personality_prefix_en(std::string_view p, std::string_view c, std::string_view seed) {
  return personality_prefix(kPrefixEn, p, c, seed);
}
std::string personality_prefix_id(std::string_view p, std::string_view c, std::string_view seed) {
  return personality_prefix(kPrefixId, p, c, seed);
}
std::string empathy_reply_en(std::string_view prefix, std::string_view user, std::string_view label) {
  return empathy(true, prefix, user, label);
}
std::string empathy_reply_id(std::string_view prefix, std::string_view user, std::string_view label) {
  return empathy(false, prefix, user, label);
}
std::string mood_support_reply_en(std::string_view prefix, std::string_view user, std::string_view label,
                                  uint32_t hunger, uint32_t energy) {
  return mood_support(true, prefix, user, label, hunger, energy);
}
std::string mood_support_reply_id(std::string_view prefix, std::string_view user, std::string_view label,
                                  uint32_t hunger, uint32_t energy) {
  return mood_support(false, prefix, user, label, hunger, energy);
}
std::string affection_reply_en(std::string_view prefix, std::string_view user, const models::VoxaProfile& profile,
                               std::string_view lowered) {
  return pick(kAffectionEn, "affection-en", prefix, user, profile, lowered);
}
std::string affection_reply_id(std::string_view prefix, std::string_view user, const models::VoxaProfile& profile,
                               std::string_view lowered) {
  return pick(kAffectionId, "affection-id", prefix, user, profile, lowered);
}
std::string entertainment_reply_en(std::string_view prefix, std::string_view user,
                                   const models::VoxaProfile& profile, std::string_view lowered) {
  return pick(kFunEn, "ent-en", prefix, user, profile, lowered);
}
std::string entertainment_reply_id(std::string_view prefix, std::string_view user,
                                   const models::VoxaProfile& profile, std::string_view lowered) {
  return pick(kFunId, "ent-id", prefix, user, profile, lowered);
}
std::string venting_reply_en(std::string_view prefix, std::string_view user, const models::VoxaProfile& profile,
                             std::string_view lowered) {
  return pick(kVentEn, "vent-en", prefix, user, profile, lowered);
}
std::string venting_reply_id(std::string_view prefix, std::string_view user, const models::VoxaProfile& profile,
                             std::string_view lowered) {
  return pick(kVentId, "vent-id", prefix, user, profile, lowered);
}

}  // namespace ai
