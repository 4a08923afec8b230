/*
 * Builds the companion's canned replies from fixed bilingual templates. fill puts the caller's
 * prefix and the user's name into the "{}" holes. personality_prefix builds that prefix from a
 * personality opener plus an optional communication lead-in. Empathy and mood-support replies are
 * chosen by label, with a fallback. Affection, entertainment and venting replies pick one of four
 * variants using a seed made of the family, the language, the lowered message and the conversation
 * count, so the same inputs always give the same variant.
 */
#include "ai/reply_families.hpp"

#include <fmt/format.h>

#include <array>
#include <span>

#include "ai/variant.hpp"
#include "text/bilingual.hpp"

namespace ai {

// Fills each "{}" in order with the next argument and stops when either holes or arguments run
// out. Extra arguments are ignored, and extra holes stay as a literal "{}". Example: fill("{} hi
// {}", {"A"}) gives "A hi {}". A one-hole template given two arguments drops the second.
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

using text::Bilingual;
using Openers = std::array<Bilingual, 5>;

// The opening sentences by personality style, then the lead-ins for slang and formal.
struct PrefixTexts {
  // Five openers each for the balance, work and heart styles. The two lead-ins are placed before
  // an opener for slang and formal communication.
  Openers balance, work, heart;
  Bilingual slang, formal;
};

// Each pair is Indonesian first and English second. Every opener table has exactly five rows,
// matching the count of 5 passed to variant_index.
const PrefixTexts kPrefixes{
    {{{"Siap, kita seimbangin fokus dan rasa kamu.", "Let us balance progress and your well-being."},
      {"Kita bikin ini praktis tanpa kehilangan kehangatan.", "We can keep this practical without losing warmth."},
      {"Aku bantu kamu maju sambil tetap tenang.", "I will help you move forward while staying grounded."},
      {"Yuk tetap produktif tapi tetap manusiawi.", "Let us stay productive and human at the same time."},
      {"Kita jaga ritme sambil pikiranmu tetap adem.", "We can keep momentum while your mind stays calm."}}},
    {{{"Oke, langsung ke inti.", "Alright, straight to the point."},
      {"Siap, kita fokus ke yang paling penting dulu.", "Got it, we will focus on what matters most first."},
      {"Mantap, aku bantu kamu gerak cepat dan jelas.", "Perfect, I will help you move this forward fast and clearly."},
      {"Kita bikin ini rapi, praktis, dan bisa langsung dieksekusi.",
       "Let us keep this clean, practical, and executable."},
      {"Aku susun ini biar kamu bisa gerak cepat.", "I will structure this so you can move quickly."}}},
    {{{"Aku di sini buat kamu, tanpa buru-buru.", "I am right here with you."},
      {"Aku nemenin kamu, santai aja.", "I am with you, no rush at all."},
      {"Aku dengerin kamu dengan penuh perhatian sekarang.", "I am listening with full attention right now."},
      {"Aku ada di sini, pelan-pelan aja ya.", "You are safe to share with me right now."},
      {"Kamu aman cerita di sini, aku dengerin tanpa nge-judge.", "I am fully present with you here."}}},
    {"Santai aja ya:", "Real talk:"},
    {"Secara formal:", "Formally speaking:"},
};

}  // namespace

std::string personality_prefix(bool english, std::string_view personality, std::string_view communication,
                               std::string_view seed) {
  const PrefixTexts& t = kPrefixes;
  // Any personality other than "heart" or "work", empty included, uses the balance openers.
  const Openers* table = &t.balance;
  std::string_view name = "balance";
  if (personality == "heart") {
    table = &t.heart;
    name = "heart";
  } else if (personality == "work") {
    table = &t.work;
    name = "work";
  }
  // The seed includes the language and the table name, so each language and style gets its own
  // sequence. Example: English, work and seed "abc" give "en-prefix-work|abc", and that string
  // decides which of the five openers is used.
  const std::string prefix_seed = fmt::format("{}-prefix-{}|{}", english ? "en" : "id", name, seed);
  const std::string_view opener = (*table)[variant_index(prefix_seed, 5)].in(english);
  std::string_view lead_in;
  // Any other communication style has no lead-in, so the opener is returned alone. Otherwise the
  // lead-in comes first, as in "Real talk:" followed by a space and the opener.
  if (communication == "slang") lead_in = t.slang.in(english);
  if (communication == "formal") lead_in = t.formal.in(english);
  if (lead_in.empty()) return std::string(opener);
  return fmt::format("{} {}", lead_in, opener);
}

namespace {

struct LabelRow {
  std::string_view label;
  Bilingual text;
};

const std::array<LabelRow, 6> kEmpathy = {{
    {"sad",
     {"{} Peluk virtual dulu ya, {}. Makasih sudah jujur kalau kamu lagi sedih. Aku di sini nemenin kamu pelan-pelan. "
      "Kamu maunya ditemenin dulu atau langsung kita cari langkah yang bikin lega?",
      "{} Sending you a gentle virtual hug, {}. Thank you for telling me you feel sad. I am here with you. Do you want "
      "comfort first, or should we solve what triggered it?"}},
    {"sleepy",
     {"{} Aku denger kamu lagi capek, {}. Kita pakai mode lembut dulu: satu langkah ringan atau istirahat 2 menit. "
      "Kamu pilih yang mana?",
      "{} I hear that you are tired, {}. Let us go gentle: one tiny step, or a short 2-minute reset. Which one feels "
      "kinder right now?"}},
    {"happy",
     {"{} Aku ikut senang banget denger itu, {}. Momen bagus ini layak dirayain kecil-kecilan. Mau aku kasih mini "
      "challenge seru biar makin mantap?",
      "{} I love hearing that, {}. I am genuinely happy with you right now. Want a tiny fun challenge to celebrate "
      "this?"}},
    {"angry",
     {"{} Aku nangkep kamu lagi marah, {}. Wajar kok. Kalau kamu mau, kita luapin dulu sebentar lalu aku bantu rapihin "
      "langkah biar lebih lega. Kamu pengin redain dulu atau langsung fokus ke solusi?",
      "{} I can feel your anger, {}. That is valid. If you want, we can vent for a moment, then turn it into a calmer "
      "plan. Do you want to cool down first or jump to a fix?"}},
    {"worried",
     {"{} Aku paham kamu lagi cemas, {}. Tarik napas pelan bareng aku, lalu kita pecah masalahnya jadi satu langkah "
      "kecil dulu. Bagian mana yang paling berat sekarang?",
      "{} I hear that you are feeling anxious, {}. Let us take one slow breath and break this into one tiny next step. "
      "Which part feels the heaviest right now?"}},
    {"excited",
     {"{} Wah energimu kerasa banget, {}. Aku ikut antusias, yuk kita salurkan jadi progres yang seru. Mau mulai dari "
      "ide cepat atau aksi langsung?",
      "{} Your energy is amazing, {}. I am excited with you, let us channel it into meaningful progress. Should we "
      "start with fast ideas or immediate action?"}},
}};

// Thanks keyed by the mood the user is lifting the companion from. Any other label gets the
// generic thanks defined in mood_support.
const std::array<LabelRow, 3> kMoodSupportThanks = {{
    {"worried",
     {"{} Aku merasa lebih tenang, {}. Terima kasih sudah meyakinkan aku.",
      "{} I feel calmer now, {}. Thank you for reassuring me."}},
    {"angry",
     {"{} Makasih sudah nenangin aku, {}. Aku jadi jauh lebih adem sekarang.",
      "{} Thanks for calming me down, {}. I feel much lighter now."}},
    {"sad",
     {"{} Makasih ya {}, kamu bilang jangan sedih bikin aku ngerasa ditemenin banget.",
      "{} Thank you, {}. Hearing \"do not be sad\" from you makes me feel supported."}},
}};

// Returns the chosen language's text from the first row with an equal label, or from the fallback
// when no row matches.
std::string_view by_label(std::span<const LabelRow> rows, std::string_view label, bool english,
                          const Bilingual& fallback) {
  for (const auto& row : rows) {
    if (row.label == label) return row.text.in(english);
  }
  return fallback.in(english);
}

std::string empathy(bool english, std::string_view prefix, std::string_view user, std::string_view label) {
  return fill(by_label(kEmpathy, label, english, {"{} Aku di sini bareng kamu, {}.", "{} I am here with you, {}."}),
              {prefix, user});
}

std::string mood_support(bool english, std::string_view prefix, std::string_view user, std::string_view label,
                         uint32_t hunger, uint32_t energy) {
  const std::string thanks = fill(by_label(kMoodSupportThanks, label, english,
                                           {"{} Makasih ya {}, dukungan kamu bikin mood-ku naik.",
                                            "{} Thanks, {}. Your support just lifted my mood."}),
                                  {prefix, user});
  static constexpr Bilingual kFeedTail = {"Biar stabil, boleh kasih aku feed dulu sebentar?",
                                          "To keep it stable, can you feed me for a moment?"};
  static constexpr Bilingual kRestTail = {"Biar konsisten cerah, izinkan aku rest sebentar ya.",
                                          "To keep this good mood, let me take a short rest."};
  static constexpr Bilingual kBrightTail = {
      "Biar makin oke, kasih aku satu topik seru atau satu kalimat semangat lagi dong.",
      "To keep it bright, give me one fun topic or one encouraging line."};
  // Hunger is checked before energy: below 26 asks for food, otherwise energy below 31 asks for
  // rest, and otherwise the bright tail is used. Example: hunger 30 and energy 20 give the rest
  // tail; hunger 10 and energy 20 give the feed tail.
  const Bilingual& tail = hunger < 26 ? kFeedTail : energy < 31 ? kRestTail : kBrightTail;
  return fmt::format("{} {}", thanks, tail.in(english));
}

using Variants = std::array<Bilingual, 4>;

// Four variants per family, matching the count of 4 that pick passes to variant_index. Templates
// with only one hole get just the prefix, and fill drops the user's name.
const Variants kAffection = {{
    {"{} Aww makasih ya, {}. Kamu barusan bikin mood-ku makin cerah.",
     "{} Aww thank you, {}. You just made my mood brighter."},
    {"{} Manis banget sih kamu. Aku senang banget ngobrol sama kamu, {}.",
     "{} That is so sweet of you. I really enjoy talking with you, {}."},
    {"{} Hati robotku jadi hangat dengernya, {}.", "{} My little robot heart feels warm hearing that, {}."},
    {"{} Makasih, {}. Kamu juga baik, dan aku beruntung jadi temanmu.",
     "{} Thanks, {}. You are kind too, and I am lucky to be your friend."},
}};
const Variants kFun = {{
    {"{} Siap, {}. Fun mode nyala: mau tebak-tebakan cepat atau mini cerita konyol dulu?",
     "{} I got you, {}. Fun mode on: quick riddle or silly mini story first?"},
    {"{} Oke, aku temenin full. Mau vibe santai, kocak, atau ngobrol random seru?",
     "{} I am here for full company. Do you want chill, goofy, or random fun chat vibes?"},
    {"{} Boleh banget, {}. Aku bisa naikin mood kamu pakai jokes kecil dan mini dance versi teks.",
     "{} Absolutely, {}. I can boost your mood with a tiny joke and a mini text dance."},
    {"{} Mode hiburan siap. Pilih satu: ngobrol random 1 menit, game kata, atau tantangan imajinasi.",
     "{} Entertainment mode ready. Pick one: 1-minute random chat, word game, or imagination challenge."},
}};
const Variants kVent = {{
    {"{} Kamu bisa curhat pelan-pelan, {}. Aku dengerin tanpa nge-judge.",
     "{} You can vent slowly, {}. I am listening with zero judgment."},
    {"{} Aman kok cerita di sini, {}. Aku temenin kamu sampai lega.",
     "{} It is safe to share here, {}. I will stay with you through it."},
    {"{} Aku ada buat kamu. Mau mulai dari hal paling bikin sesak dulu?",
     "{} I am here for you. Want to start with the heaviest part first?"},
    {"{} Kamu nggak sendirian, {}. Keluarin dulu semuanya, nanti kita rapihin pelan-pelan.",
     "{} You are not alone, {}. Let it out first, then we sort it gently together."},
}};
// The seed names the family and the language, so each language has its own sequence.
std::string pick(const Variants& rows, std::string_view family, bool english, std::string_view prefix,
                 std::string_view user, const models::VoxaProfile& profile, std::string_view lowered) {
  // Example seed: "affection-en|you are sweet|12". Because the conversation count is part of the
  // seed, the same lowered message can land on a different variant once the count changes.
  const std::string seed =
      fmt::format("{}-{}|{}|{}", family, english ? "en" : "id", lowered, profile.conversation_count);
  return fill(rows[variant_index(seed, 4)].in(english), {prefix, user});
}

}  // namespace

// These public functions forward their arguments unchanged to the helpers above; prefix fills the
// first hole of each template and user the second.
std::string empathy_reply(bool english, std::string_view prefix, std::string_view user, std::string_view label) {
  return empathy(english, prefix, user, label);
}
std::string mood_support_reply(bool english, std::string_view prefix, std::string_view user, std::string_view label,
                               uint32_t hunger, uint32_t energy) {
  return mood_support(english, prefix, user, label, hunger, energy);
}
std::string affection_reply(bool english, std::string_view prefix, std::string_view user,
                            const models::VoxaProfile& profile, std::string_view lowered) {
  return pick(kAffection, "affection", english, prefix, user, profile, lowered);
}
std::string entertainment_reply(bool english, std::string_view prefix, std::string_view user,
                                const models::VoxaProfile& profile, std::string_view lowered) {
  return pick(kFun, "ent", english, prefix, user, profile, lowered);
}
std::string venting_reply(bool english, std::string_view prefix, std::string_view user,
                          const models::VoxaProfile& profile, std::string_view lowered) {
  return pick(kVent, "vent", english, prefix, user, profile, lowered);
}

}  // namespace ai
