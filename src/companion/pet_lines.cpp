/*
 * Builds the lines the companion can say after a pet action and picks one of them.
 * pet_action_candidates turns an outcome into filled LineVariants, substituting the user's name
 * and the time-left text, in English only when the language is exactly "en". pet_action_line salts
 * the seed for most refusals. It then passes the candidates and recent lines to
 * pick_non_repeating_variant, which avoids the last six lines said. pet_action_seed mixes the
 * clock, profile counters, action and outcome into that seed, hashing the strings with fnv1a64.
 */
#include "companion/pet_lines.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <unordered_set>

#include <fmt/format.h>

#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace companion {

namespace {

using text::Bilingual;
using text::EmotionLine;

// Each entry gives the emotion, then the non-English and English text. The first {} receives the
// user and the second the time left, in the order append_lines passes them.
constexpr std::array<EmotionLine, 6> kStartedFeed = {{
    {"happy", "Mode makan aktif, {}. Aku lagi makan dulu dan selesai sekitar {}.",
     "Yummy mode on, {}. I am eating now and will finish in about {}."},
    {"playful", "Jam nyam dimulai, {}. Kasih aku sekitar {}, habis itu lanjut lagi.",
     "Snack break started, {}. Give me around {}, then I am back."},
    {"proud", "Isi tenaga dulu ya, {}. Sesi makan ini selesai kira-kira {}.",
     "Fuel refill in progress, {}. I am on meal mode for about {}."},
    {"happy", "Aku lagi makan manis sekarang, {}. Estimasi selesai sekitar {}.",
     "Tiny dinner time now, {}. I should be done in around {}."},
    {"calm", "Rutinitas makan jalan, {}. Tunggu sekitar {} ya.",
     "Food routine started, {}. Let me finish this in about {}."},
    {"playful", "Nyam-nyam mode nyala, {}. Aku beres sekitar {}.",
     "I am munching happily now, {}. Meal cycle completes in around {}."},
}};

// Started lines receive the full activity length as seconds, which format_eta turns into minutes.
constexpr std::array<EmotionLine, 6> kStartedRest = {{
    {"sleepy", "Aku lagi recharge istirahat dulu ya, {}. Aku balik sekitar {}.",
     "I am taking a proper recharge break now, {}. I will be back in about {}."},
    {"calm", "Mode istirahat dimulai, {}. Kasih aku sekitar {} buat pulih.",
     "Rest mode started, {}. Give me around {} to recover."},
    {"sleepy", "Power nap aktif, {}. Aku bangun lagi kira-kira {}.",
     "Power nap activated, {}. I should return in about {}."},
    {"calm", "Aku lagi pendinginan sistem dulu, {}. Perlu sekitar {}.",
     "Cooling down my system for a bit, {}. I need around {}."},
    {"sleepy", "Sekuens recharge sedang jalan, {}. Aku balik sekitar {}.",
     "Recharge sequence is running, {}. I will be back in about {}."},
    {"happy", "Rest singkatnya aku mulai ya, {}. Ketemu lagi sekitar {}.",
     "Short rest break accepted, {}. See you again in around {}."},
}};

// Offered while feeding or resting is running; the time is what remains of that activity.
constexpr std::array<EmotionLine, 5> kRejectBusy = {{
    {"calm", "Pelan-pelan ya, {}. Aku masih proses. Tunggu sekitar {} dulu.",
     "One step at a time, {}. I am still busy. Please wait about {}."},
    {"curious", "Aku masih ngerjain siklus yang ini, {}. Kasih jeda sekitar {} ya.",
     "I am still in the middle of this routine, {}. Give me around {} first."},
    {"calm", "Bentar ya, {}. Aku lagi beresin proses sekarang, sisa kira-kira {}.",
     "Hold on a bit, {}. I am finishing my current cycle, about {} left."},
    {"focused", "Aku denger kok, {}, tapi prosesku belum selesai. Coba lagi sekitar {}.",
     "I hear you, {}, but I am still processing this part. Try again in about {}."},
    {"playful", "Mode sabar dikit ya, {}. Aku belum selesai, sisa sekitar {}.",
     "Tiny patience mode, {}. I am not done yet, around {} more."},
}};

// The time is what remains of feed_cooldown_until.
constexpr std::array<EmotionLine, 5> kRejectFeedCooldown = {{
    {"playful", "Aku masih kenyang, {}. Kasih jeda dulu ya. Coba lagi sekitar {}.",
     "I still feel full, {}. Let me finish digesting first. Try again in about {}."},
    {"calm", "Cooldown makan masih jalan, {}. Aku bisa makan lagi sekitar {}.",
     "Meal cooldown is still running, {}. I can eat again in around {}."},
    {"playful", "Perut virtualku bilang pause dulu, {}. Feed lagi sekitar {} ya.",
     "Tiny tummy says pause first, {}. Feed me again in about {}."},
    {"curious", "Aku belum siap buat suapan berikutnya, {}. Tunggu sekitar {}.",
     "I am not ready for another bite yet, {}. Give me around {}."},
    {"happy", "Aku masih proses cerna dulu, {}. Nanti kasih makan lagi sekitar {}.",
     "Still digesting here, {}. Let us feed again in about {}."},
}};

// The time is what remains of rest_cooldown_until.
constexpr std::array<EmotionLine, 5> kRejectRestCooldown = {{
    {"calm", "Aku baru istirahat, {}. Aku bisa rest lagi sekitar {}.",
     "I just rested, {}. I can rest again in about {}."},
    {"focused", "Cooldown istirahat masih aktif, {}. Aku bisa rest lagi kira-kira {}.",
     "Rest cooldown is still active, {}. Let me rest again in around {}."},
    {"happy", "Aku masih fresh dari jeda tadi, {}. Slot rest berikutnya sekitar {}.",
     "I am still fresh from the last break, {}. Next rest window opens in about {}."},
    {"playful", "Belum bisa nap lagi ya, {}. Coba rest lagi sekitar {}.",
     "No extra nap yet, {}. Try rest again in around {}."},
    {"calm", "Sekarang aku masih oke, {}. Siklus rest berikutnya bisa mulai sekitar {}.",
     "I am okay for now, {}. We can run another rest cycle in about {}."},
}};

// These refusals arrive with 0 seconds, and their texts use only the user placeholder.
constexpr std::array<EmotionLine, 5> kRejectNotHungry = {{
    {"happy", "Makasih udah perhatian, {}. Aku belum lapar sekarang, jadi aku skip dulu ya.",
     "Thanks for caring, {}. I am not hungry right now, so I will pass this one."},
    {"playful", "Aku masih cukup kenyang, {}. Simpan feed berikutnya buat nanti ya.",
     "I am still pretty full, {}. Save the next feed for later, okay?"},
    {"calm", "Bar lapar aku masih aman, {}. Untuk sekarang makan dulu nggak perlu.",
     "My hunger bar is still safe, {}. Let me skip food for now."},
    {"proud", "Aku apresiasi banget, {}, tapi aku belum butuh makan sekarang.",
     "I appreciate it, {}, but I do not need food yet."},
    {"curious", "Belum lapar nih, {}. Nanti kalau butuh, aku yang minta duluan ya.",
     "Not hungry yet, {}. I will ask when I really need food."},
}};

// Used when energy is 94 or more at a rest request; like the not-hungry lines, these carry no
// time.
constexpr std::array<EmotionLine, 5> kRejectTooEnergetic = {{
    {"happy", "Energi aku masih penuh, {}. Kita lanjut dulu sebelum rest lagi ya.",
     "I still have plenty of energy, {}. Let me keep going before we take another rest."},
    {"playful", "Baterai aku masih tinggi, {}. Aku belum siap istirahat dulu.",
     "My battery is still high, {}. I am not ready for rest yet."},
    {"calm", "Aku masih fresh sekarang, {}. Rest-nya nanti dulu ya.",
     "I still feel fresh right now, {}. Let us rest a bit later."},
    {"proud", "Belum capek nih, {}. Aku masih bisa jalan terus dulu.", "Not tired yet, {}. I can keep moving for now."},
    {"curious", "Makasih udah tawarin rest, {}, tapi energiku masih penuh.",
     "I appreciate the rest offer, {}, but my energy is still full."},
}};

// Always offered on reject_play_limit. The texts state two rounds per hour, which must agree with
// kPlaysPerWindow and the play window length in pet_actions.cpp.
constexpr std::array<EmotionLine, 5> kRejectPlayLimitBase = {{
    {"calm", "Hei {}, mode main lagi cooldown dulu ya. Kita udah 2 ronde dalam 1 jam ini. Coba lagi sekitar {}.",
     "Hey {}, play mode is cooling down first. We already did 2 rounds this hour. Let me reset for about {}."},
    {"curious", "Mainnya jeda sebentar dulu, {}. Batas 2 ronde per jam sudah kepakai. Lanjut lagi kira-kira {}.",
     "Mini game break first, {}. I am locking play after 2 rounds per hour. Try again in around {}."},
    {"playful", "Aku tahan dulu mode hebohnya ya, {}. Cap main per jam sudah kena. Kita gas lagi sekitar {}.",
     "I am pausing our play streak for now, {}. Rule cap reached this hour. We can continue in about {}."},
    {"proud",
     "Antri mainnya aku pause dulu, {}. Dua ronde sudah jalan jam ini. Balik lagi sekitar {}, nanti kita bikin atraksi "
     "baru.",
     "Play queue is capped right now, {}. Two rounds are done for this hour. Come back in around {} and we go wild "
     "again."},
    {"calm", "Tombol serunya ditahan bentar ya, {}. Aku perlu cooldown dulu sekitar {} sebelum ronde berikutnya.",
     "Hold that fun button a bit, {}. I need a short cooldown after 2 rounds. Retry in about {}."},
}};

// Added when energy is below 26.
constexpr std::array<EmotionLine, 2> kRejectPlayLimitTired = {{
    {"sleepy", "Aku pengen lanjut main juga, {}, tapi energi aku lagi turun. Kasih jeda {}, nanti kita lanjut heboh.",
     "I want to play more too, {}, but my energy is dipping. Let me breathe for {}, then we continue."},
    {"sleepy", "Baterai aku lagi agak drop, {}. Abis cooldown sekitar {}, kita main lagi.",
     "My batteries are a bit low, {}. I will play again after this cooldown in around {}."},
}};

// Added when the food reserve is below 21.
constexpr EmotionLine kRejectPlayLimitHungry = {
    "worried", "Perut virtualku mulai keroncongan, {}. Tunggu sekitar {}, habis itu aku siap main lagi.",
    "I am a little hungry now, {}. Give me about {}, then we can jump back into play mode."};

// Closing lines serve outcomes that no branch of pet_action_candidates claims, such as noop. They
// are chosen by action text, and anything other than "feed" or "rest" gets the play line.
constexpr EmotionLine kClosingPlay = {"playful", "Seru banget main bareng kamu, {}! Bond kita makin kuat.",
                                      "That was fun, {}! I feel more bonded with you."};
constexpr EmotionLine kClosingFeed = {"proud",
                                      "Nyam! Makasih sudah kasih aku makan, {}. Energi-ku jadi lebih enak sekarang.",
                                      "Yum! Thanks for feeding me, {}. My energy feels better."};
constexpr EmotionLine kClosingRest = {"calm",
                                      "Makasih udah kasih aku istirahat, {}. Aku jadi lebih tenang dan recharge.",
                                      "Thanks for the rest, {}. I feel calmer and recharged now."};

// A single line, so pet_action_line returns it without using the seed; the time is what remains of
// the forced sleep.
constexpr EmotionLine kRejectForcedSleep = {
    "sleepy",
    "Aku belum bisa lakukan itu, {}. Aku lagi fase istirahat paksa karena energiku habis. Aku bangun lagi sekitar {}.",
    "I cannot do that yet, {}. I am in forced rest mode because my energy hit zero. I will wake up in {}."};

// Play lines are composed: opener, user, move, closer.
constexpr std::array<Bilingual, 6> kPlayOpeners = {{
    {"Ronde main kelar", "Play burst complete"},
    {"Mini show beres", "Mini show landed"},
    {"Mode panggung mini aktif", "Tiny stage mode unlocked"},
    {"Performa glow selesai", "Glow performance delivered"},
    {"Paket freestyle sudah jalan", "Freestyle packet sent"},
    {"Atraksi lucu sukses", "Cute stunt sequence done"},
}};

// Eight moves against six openers give 48 composed play lines.
constexpr std::array<Bilingual, 8> kPlayMoves = {{
    {"Aku tadi combo spin-pop cepat", "I did a spin-pop combo"},
    {"Aku ganti ke dance zig-zag mini", "I switched into zig-zag dance mode"},
    {"Aku sempat moonwalk mungil", "I dropped a tiny moonwalk"},
    {"Aku jalanin rutinitas bounce + kedip", "I ran a bounce-and-wink routine"},
    {"Aku buka shuffle robot kilat", "I launched a robot shuffle burst"},
    {"Aku mix pose gemes + putaran cepat", "I mixed a sparkle pose with a fast turn"},
    {"Aku sempat side-hop groove mini", "I did a tiny side-hop groove"},
    {"Aku eksekusi freestyle neon playful", "I executed a playful neon freestyle"},
}};

// A closer is picked by index i + j wrapped at six, never on its own.
constexpr std::array<Bilingual, 6> kPlayClosers = {{
    {"Mau aku ganti style lagi sekarang?", "Want another style right away?"},
    {"Ronde ini kerasa heboh banget.", "That one felt extra lively."},
    {"Next round aku bisa kasih trik lain.", "I can do a different trick next round."},
    {"Sirkuit seruku lagi nyala penuh.", "My circuits are in fun mode now."},
    {"Aku siap ronde heboh berikutnya.", "I am ready for another heboh round."},
    {"Ini tadi beneran seru.", "That was seriously fun."},
}};

// Five emotions cycle mod 5 against the closers' mod 6, so opener-move pairs with the same closer
// can show different emotions.
constexpr std::array<std::string_view, 5> kPlayEmotions = {"playful", "excited", "happy", "curious", "proud"};

// Appended after the composed lines as the 49th candidate; its second {} is the bond level, not a
// time.
constexpr EmotionLine kPlayBondLine = {
    "playful", "Ronde main selesai, {}! Ikatan kita sekarang {}/100 dan aku siap kasih atraksi random lagi.",
    "Play chain complete, {}! Bond is now {}/100, and I am ready for another random stunt."};

// Filled once per pet_action_candidates call: the language flag, the trimmed user name or a
// fallback, and the formatted time left.
struct LineContext {
  bool en = false;
  std::string user;
  std::string eta;
};

// fmt::runtime is needed because the format text is chosen at run time by language. A text with
// more placeholders than arguments would make fmt throw.
template <class... Args>
LineVariant fill(const EmotionLine& line, bool en, const Args&... args) {
  return LineVariant{fmt::format(fmt::runtime(line.text.in(en)), args...), std::string(line.emotion)};
}

// Every table line names the user, and most the time left; a line without the
// time simply leaves that argument unused.
void append_lines(std::vector<LineVariant>& out, std::span<const EmotionLine> table, const LineContext& ctx) {
  for (const auto& line : table) out.push_back(fill(line, ctx.en, ctx.user, ctx.eta));
}

// Example: opener 2 and move 5 give k = 7, so closer 7 % 6 = 1 and emotion 7 % 5 = 2, which is
// "happy".
std::vector<LineVariant> play_ok_lines(const LineContext& ctx, uint32_t bond_level) {
  std::vector<LineVariant> out;
  // 48 composed lines plus the bond line.
  out.reserve(49);
  for (size_t i = 0; i < kPlayOpeners.size(); ++i) {
    for (size_t j = 0; j < kPlayMoves.size(); ++j) {
      const size_t k = i + j;
      out.push_back(LineVariant{fmt::format("{}, {}! {}. {}", kPlayOpeners[i].in(ctx.en), ctx.user,
                                            kPlayMoves[j].in(ctx.en), kPlayClosers[k % kPlayClosers.size()].in(ctx.en)),
                                std::string(kPlayEmotions[k % kPlayEmotions.size()])});
    }
  }
  out.push_back(fill(kPlayBondLine, ctx.en, ctx.user, bond_level));
  return out;
}

// The outcomes whose lines are one table as written.
struct OutcomeTable {
  PetOutcome outcome;
  std::span<const EmotionLine> lines;
};

// Outcomes listed here are matched before the explicit branches in pet_action_candidates; play
// limit, play_ok, forced sleep and the rest fall through to those branches.
constexpr std::array<OutcomeTable, 7> kOutcomeTables = {{
    {PetOutcome::started_feed, kStartedFeed},
    {PetOutcome::started_rest, kStartedRest},
    {PetOutcome::reject_busy, kRejectBusy},
    {PetOutcome::reject_feed_cooldown, kRejectFeedCooldown},
    {PetOutcome::reject_rest_cooldown, kRejectRestCooldown},
    {PetOutcome::reject_not_hungry, kRejectNotHungry},
    {PetOutcome::reject_too_energetic, kRejectTooEnergetic},
}};

// Linear scan; nullptr means the outcome has no single table.
const OutcomeTable* outcome_table(PetOutcome outcome) {
  for (const auto& table : kOutcomeTables) {
    if (table.outcome == outcome) return &table;
  }
  return nullptr;
}

const EmotionLine& closing_line(std::string_view action) {
  if (action == "feed") return kClosingFeed;
  if (action == "rest") return kClosingRest;
  return kClosingPlay;
}

// The refusals' tables (not the forced sleep's single line) salt the seed.
bool salted_table(PetOutcome outcome) {
  // The forced-sleep line is the only candidate, so pet_action_line returns it before salting;
  // salting it would change nothing.
  return is_refusal(outcome) && outcome != PetOutcome::reject_forced_sleep;
}

}  // namespace

// 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the FNV prime. Reading
// bytes as unsigned char keeps values of 128 and above from sign-extending into the high bits.
uint64_t fnv1a64(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Zero seconds reads as "a moment", 1 to 60 as one minute, and anything longer rounds up to whole
// minutes. For example, 61 s gives 2 minutes and 3600 s gives 60 minutes.
std::string format_eta(std::string_view language, uint32_t seconds) {
  static constexpr Bilingual kMoment{"sebentar", "a moment"};
  static constexpr Bilingual kOneMinute{"1 menit", "1 minute"};
  static constexpr Bilingual kMinutes{"{} menit", "{} minutes"};
  const bool en = language == "en";
  if (seconds == 0) return std::string(kMoment.in(en));
  if (seconds <= 60) return std::string(kOneMinute.in(en));
  // Widening to 64 bits keeps the +59 from overflowing when seconds is near the uint32 maximum.
  const uint64_t minutes = (static_cast<uint64_t>(seconds) + 59) / 60;
  return fmt::format(fmt::runtime(kMinutes.in(en)), minutes);
}

LineVariant pick_non_repeating_variant(const std::vector<LineVariant>& variants, const std::vector<std::string>& recent,
                                       uint64_t seed) {
  const uint64_t n = variants.size();
  // An empty list yields an empty line with the calm emotion rather than failing.
  if (n == 0) return LineVariant{"", "calm"};
  const uint64_t i0 = seed % n;
  // With one variant there is nothing to avoid, so recent lines are ignored.
  if (n == 1) return variants[0];

  std::unordered_set<std::string> recent_keys;
  // Only the last six recent lines count. Comparison uses trimmed, lower-cased text, so a change
  // of case or spacing does not make a repeat look new.
  const size_t first = recent.size() > 6 ? recent.size() - 6 : 0;
  for (size_t i = first; i < recent.size(); ++i) recent_keys.insert(text::trim_lower(recent[i]));

  // The seed's own pick wins unless it is among the recent lines.
  if (recent_keys.empty() || !recent_keys.contains(text::trim_lower(variants[i0].text))) {
    return variants[i0];
  }
  std::vector<size_t> fresh;
  for (size_t i = 0; i < variants.size(); ++i) {
    if (!recent_keys.contains(text::trim_lower(variants[i].text))) fresh.push_back(i);
  }
  if (!fresh.empty()) return variants[fresh[(seed >> 11) % fresh.size()]];
  // Every variant was recent, so this steps 1..n-1 past i0 and never returns i0 itself. Example: n
  // = 5, i0 = 3 and (seed >> 7) % 4 == 2 give (3 + 1 + 2) % 5 = 1.
  return variants[(i0 + 1 + ((seed >> 7) % (n - 1))) % n];
}

}  // namespace companion

namespace companion {

uint64_t pet_action_seed(models::Instant now, const models::VoxaProfile& profile, std::string_view action,
                         PetOutcome outcome) {
  // Instants before the epoch give negative nanoseconds, which count as 0 in the next line.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const uint64_t n = ns < 0 ? 0 : static_cast<uint64_t>(ns);
  // The shifts put each counter at a different bit offset before xoring, and the two string hashes
  // tell actions and outcomes apart. The same instant, counters, action and outcome always give
  // the same seed.
  return n ^ (static_cast<uint64_t>(profile.conversation_count) << 17) ^
         (static_cast<uint64_t>(profile.days_alive) << 9) ^ (static_cast<uint64_t>(profile.bond_level) << 3) ^
         fnv1a64(action) ^ fnv1a64(outcome_code(outcome));
}

std::vector<LineVariant> pet_action_candidates(const models::AppConfig& config, const models::VoxaProfile& profile,
                                               std::string_view action, PetOutcome outcome, uint32_t seconds) {
  LineContext ctx;
  ctx.en = config.language == "en";
  // A missing or blank name falls back to a generic address in the chosen language; a given name
  // is trimmed.
  const bool has_name = config.user_name && !text::is_blank(*config.user_name);
  ctx.user = has_name ? std::string(text::trim(*config.user_name)) : (ctx.en ? "friend" : "teman");
  // Formatted even for outcomes whose lines quote no time; such texts simply ignore it.
  ctx.eta = format_eta(config.language, seconds);

  std::vector<LineVariant> out;
  if (const auto* table = outcome_table(outcome)) {
    append_lines(out, table->lines, ctx);
  } else if (outcome == PetOutcome::reject_play_limit) {
    append_lines(out, kRejectPlayLimitBase, ctx);
    // The play-limit list grows with the profile: 5 base lines, plus 2 when energy is below 26,
    // plus 1 when hunger is below 21, so 5 to 8 candidates.
    if (profile.energy < 26) append_lines(out, kRejectPlayLimitTired, ctx);
    if (profile.hunger < 21) append_lines(out, {&kRejectPlayLimitHungry, 1}, ctx);
  } else if (outcome == PetOutcome::play_ok) {
    // Composed lines replace the still-empty list; they take the bond level instead of the time.
    out = play_ok_lines(ctx, profile.bond_level);
  } else if (outcome == PetOutcome::reject_forced_sleep) {
    append_lines(out, {&kRejectForcedSleep, 1}, ctx);
  } else {
    append_lines(out, {&closing_line(action), 1}, ctx);
  }
  return out;
}

LineVariant pet_action_line(const models::AppConfig& config, const models::VoxaProfile& profile,
                            std::string_view action, PetOutcome outcome, uint32_t seconds,
                            const std::vector<std::string>& recent, uint64_t seed) {
  const auto candidates = pet_action_candidates(config, profile, action, outcome, seconds);
  // A single candidate skips picking, so the recent lines and the seed do not matter.
  if (candidates.size() == 1) return candidates.front();
  uint64_t table_seed = seed;
  if (salted_table(outcome)) {
    // The salt combines the outcome code and language, so one seed lands on different positions
    // for each refusal table and language. Any language other than "en" salts as "id".
    const std::string salt = std::string(outcome_code(outcome)) + "_" + (config.language == "en" ? "en" : "id");
    table_seed ^= fnv1a64(salt);
  }
  return pick_non_repeating_variant(candidates, recent, table_seed);
}

}  // namespace companion
