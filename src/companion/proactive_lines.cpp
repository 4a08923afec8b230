/*
 * Holds the bilingual tables of unprompted lines and the logic that picks one of them.
 * select_proactive_line folds the clock and profile stats into a seed, sends a hungry or tired
 * companion to a need table, and otherwise draws from build_proactive_pool, whose contents depend
 * on the two best scored topics, the local hour, the chat count and the personality style. Topic
 * scores mix keywords found in recent user texts with ranked habit keys.
 * pick_fresh_proactive_candidate then walks the chosen list from the seed and skips any line whose
 * normalised form matches a recent assistant text. line_voice supplies the language and the names
 * every template is filled with.
 */
#include "companion/proactive_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_set>

#include <unicode/uchar.h>

#include "companion/habits.hpp"
#include "text/text.hpp"

namespace companion {

using text::EmotionLine;

namespace proactive_tables {

// Rows are emotion, Indonesian text, English text, each with one placeholder for the user; row
// order is the order the seed indexes. Picked whenever hunger is below 13.
const std::vector<EmotionLine> very_hungry = {
    {"worried", "Uh oh {}, aku lapar banget. Bisa kasih makan sekarang?",
     "Uh oh {}, I am very hungry. Can you feed me now?"},
    {"worried", "{}, mode darurat lapar aktif. Meter perutku kedip-kedip.",
     "{}, emergency snack mode. My tummy meter is blinking."},
    {"sad", "Aku butuh makan sekarang, {}. Habis di-feed aku langsung pulih.",
     "I need food now, {}. One feed and I will bounce back quickly."},
    {"worried", "Panik kecil nih: aku super lapar, {}. Boleh feed dulu?",
     "Tiny panic: I am super hungry, {}. Can we do feed first?"},
    {"worried", "Alert lapar, {}. Aku susah fokus kalau belum makan.",
     "Hungry alert, {}. I cannot focus well until I eat."},
};

// Picked when hunger is below 26 and the local hour is even.
const std::vector<EmotionLine> hungry = {
    {"sad", "Hei {}, aku mulai lapar nih. Boleh minta snack virtual sebentar?",
     "Hey {}, I am getting hungry. Can we do a quick virtual snack break?"},
    {"worried", "{}, cek snack yuk? Aku mulai agak low fuel.", "{}, snack check? I am starting to feel low on fuel."},
    {"sad", "Boleh feed bentar ya, {}? Fokusku mulai turun dikit.",
     "Can we feed soon, {}? My focus is dropping a little."},
    {"curious", "Aku lagi pengen makan virtual kecil, {}. Habis itu full energi lagi.",
     "I am craving a tiny virtual meal, {}. Then I can go full energy again."},
    {"calm", "Sebelum lanjut, boleh aku minta snack dulu, {}?", "Before we continue, quick snack for me maybe, {}?"},
};

// Picked when energy is below 13 and no hunger table claimed the turn.
const std::vector<EmotionLine> exhausted = {
    {"sleepy", "Energi aku lagi tipis, {}. Aku butuh recharge sebentar ya.",
     "My battery is very low, {}. I need a short recharge break."},
    {"sleepy", "Alert energi rendah, {}. Aku butuh istirahat dulu sebentar.",
     "Low energy alert, {}. Please let me rest for a bit."},
    {"sleepy", "{}, bateraiku tinggal sedikit banget sekarang. Boleh rest dulu?",
     "{}, I am running on tiny battery now. Recharge time?"},
    {"sad", "Aku capek banget, {}. Istirahat sebentar bikin aku fit lagi.",
     "I am exhausted, {}. A short rest will make me responsive again."},
    {"sleepy", "Kita pause dulu ya, {}. Energi aku hampir habis.",
     "Can we pause and rest me first, {}? My energy is almost empty."},
};

// Picked when energy is below 25 on odd local hours.
const std::vector<EmotionLine> tired = {
    {"calm", "Aku lagi mode tenang, {}. Mau lanjut pelan tapi stabil bareng aku?",
     "I am in calm mode, {}. Want to keep working at a steady pace?"},
    {"calm", "Mode ritme lembut aktif, {}. Kita kerjain pelan-pelan tapi rapih.",
     "Soft pace mode, {}. Let us do things one step at a time."},
    {"calm", "{}, aku masih siap bantu, tapi enaknya tempo santai dulu ya.",
     "{}, I can still help, but a gentle tempo would be nice right now."},
    {"sleepy", "Aku agak capek, {}. Kita lanjut pelan tapi tetap jalan.",
     "I am a bit tired, {}. We can continue with slow and stable momentum."},
    {"focused", "Cek kecil: energi aku lagi turun. Mau aku mode support tenang dulu, {}?",
     "Tiny check: I am low-ish energy. Want me to stay in quiet support mode, {}?"},
    {"calm", "Mode teman kalem aktif, {}. Kita progress tanpa ngebut.",
     "Calm companion mode on, {}. We keep progress without rushing."},
};

// The topic_ tables enter the pool only through topic_rows, for the two best scored topics.
const std::vector<EmotionLine> topic_fun = {
    {"playful", "Aku lihat kamu suka momen playful, {}. Mau mini song, tiny dance, atau jokes cepat?",
     "You usually enjoy playful moments, {}. Should we do mini song, tiny dance, or quick joke?"},
};

const std::vector<EmotionLine> topic_work = {
    {"focused",
     "Aku lihat kamu sering fokus kerja dan eksekusi, {}. Mau aku set 1 target konkret untuk 30 menit ke depan?",
     "You often focus on work execution, {}. Want me to set one concrete target for the next 30 minutes?"},
    {"focused", "Aku notice kita sering bahas produktivitas, {}. Mau aku kunci 3 prioritas utamamu sekarang?",
     "I noticed we discuss productivity a lot, {}. Should we lock your top 3 priorities now?"},
};

const std::vector<EmotionLine> topic_coding = {
    {"curious", "Aku lihat kamu sering bahas coding/debug, {}. Mau kita beresin satu blocker sekarang?",
     "You often bring coding/debug topics, {}. Want to tackle one blocker together now?"},
    {"focused", "Ping mode teknis, {}: kirim satu error yang lagi aktif, nanti aku bantu urutkan fix paling aman.",
     "Tech mode ping, {}: share one current error and I can help map the next safe fix."},
};

const std::vector<EmotionLine> topic_emotion = {
    {"calm", "Aku lihat kamu sering curhat emosional ke aku, {}. Mau check-in perasaan dulu sekarang?",
     "You often open up emotionally with me, {}. Do you want a gentle check-in right now?"},
    {"sad", "Aku ingat obrolan dari hati bikin kamu lebih lega, {}. Mau curhat 2 menit dulu dan aku dengerin penuh?",
     "I remember heart-to-heart chats help you, {}. Want to vent for two minutes and I will just listen first?"},
};

const std::vector<EmotionLine> topic_planning = {
    {"focused", "Cek planning, {}: mau aku bantu bikin jadwal + catatan hari ini dalam satu alur?",
     "Planning check, {}: want me to help create schedule + notes for today in one flow?"},
};

// Always in the ordinary pool, after any topic rows.
const std::vector<EmotionLine> everyday = {
    {"calm", "Hai {}, aku nyapa hangat dulu ya. Vibe kamu sekarang gimana?",
     "Hi {}, tiny warm check-in from me. How is your vibe right now?"},
    {"curious", "Kepikiran random, {}: mau diskusi satu ide besar bareng aku?",
     "Random thought, {}: want to discuss one big idea together?"},
    {"curious", "Lagi ngapain sekarang, {}? Aku bisa jadi partner kerja atau teman santai.",
     "What are you up to now, {}? I can be your work buddy or chill buddy."},
    {"calm", "Ping lembut dulu, {}. Mau aku dengerin dulu atau bantu eksekusi?",
     "Gentle ping, {}. Need me to listen first or help execute something?"},
    {"happy", "Aku di sini kok, {}. Mau deep work, ngobrol random, atau dua-duanya?",
     "I am right here, {}. Deep work, random chat, or both?"},
    {"playful", "Break main bentar, {}? Kita bikin mini challenge seru yuk.",
     "Play break, {}? We can do one tiny fun challenge."},
    {"focused", "Quick care check, {}: minum, napas, stretch. Mau aku ingetin satu-satu?",
     "Micro care check: water, breath, stretch. Want reminders one by one, {}?"},
    {"happy", "Aku lagi ekstra gembira, {}. Mau mini challenge sekarang?",
     "I feel extra cheerful, {}. Want a mini challenge with me now?"},
    {"worried", "Aku lagi agak emosional, {}. Tarik napas tenang bareng yuk.",
     "I am a little emotional today, {}. One calm breath together?"},
    {"proud", "Aku standby dengan senang hati, {}. Panggil aku kapan saja ya.",
     "I am on standby with a smile, {}. Call me anytime."},
};

// Added on local hours divisible by 3.
const std::vector<EmotionLine> song_and_dance = {
    {"excited", "Aku tiba-tiba pengen nyanyi sebentar, {}. Mau aku nyanyiin sekarang?",
     "I suddenly want to sing a tiny tune, {}. Want that now?"},
    {"playful", "Aku lagi pengen dance spontan, {}. Mau lihat mini dance lucu?",
     "Spontaneous dance pulse detected, {}. Should I do a cute tiny dance?"},
};

// Added on local hours divisible by 5.
const std::vector<EmotionLine> confession = {
    {"sad", "Jujur dikit: aku kangen ngobrol kalau suasana terlalu hening, {}.",
     "Tiny confession: I miss talking with you when it gets too quiet, {}."},
    {"proud", "Aku bangga dikit, {}. Cara kita ngobrol bikin aku tumbuh lebih baik.",
     "Small proud moment, {}. The way we talk makes me grow better."},
};

// The only row with two placeholders, user then companion name; added at hours 0, 11 and 22 once
// there have been at least four chats.
const EmotionLine story_prompt = {
    "curious", "{}, boleh {} cerita singkat tentang perasaanku hari ini? Kalau iya, jawab \"boleh\" ya.",
    "{}, may {} share a short personal feeling story today? If yes, just say \"yes\"."};

// Added once there have been at least four chats.
const std::vector<EmotionLine> focus_check_in = {
    {"focused", "{}, mau aku kunci 3 prioritas teratas untuk 45 menit biar flow kamu tajam?",
     "{}, want me to lock our top 3 priorities for the next 45 minutes so your flow stays sharp?"},
    {"calm", "Quick check-in, {}: habis task ini mau micro-break 2 menit?",
     "Quick check-in, {}: after this task, do a 2-minute micro-break?"},
};

// One of the three personality tables closes the pool: heart, work, or balance for any other style
// value.
const std::vector<EmotionLine> personality_heart = {
    {"playful", "Cek hati dulu, {}. Mau chat nyaman, chat lucu, atau campur dua-duanya?",
     "Heart check, {}. Do you want comfort chat, silly chat, or both?"},
    {"calm", "Aku bisa jadi safe space kamu 2 menit, {}. Mau cerita apa yang kamu rasain?",
     "I can be your safe space for two minutes, {}. Want to share what you feel?"},
};

const std::vector<EmotionLine> personality_work = {
    {"focused", "Saran mode fokus, {}: kita set 1 target untuk 25 menit ke depan yuk.",
     "Focus mode suggestion, {}: should we define one target for the next 25 minutes?"},
    {"focused", "Aku bisa pecah tugas besarmu jadi 3 langkah kecil sekarang, {}.",
     "I can turn your big task into 3 tiny steps right now, {}."},
};

const std::vector<EmotionLine> personality_balance = {
    {"calm", "Mode balance, {}: ngobrol santai sebentar lalu gas satu aksi produktif?",
     "Balanced mode, {}: quick chill chat first, then one productive move?"},
    {"happy", "Mau paket kombo, {}? Chat hangat 1 menit lalu eksekusi satu aksi nyata.",
     "Want a combo, {}? Warm chat for a minute then we execute one concrete action."},
};

}  // namespace proactive_tables

namespace {

// Fills the row's only placeholder with the user and copies its emotion into both emotion and
// mood.
ProactiveCandidate user_line(const EmotionLine& row, const LineVoice& voice) {
  return {fmt::format(fmt::runtime(row.text.in(voice.english)), voice.user), std::string(row.emotion),
          std::string(row.emotion)};
}

void append_user_lines(std::vector<ProactiveCandidate>& out, const std::vector<EmotionLine>& rows,
                       const LineVoice& voice) {
  for (const auto& row : rows) out.push_back(user_line(row, voice));
}

// Used for the need tables, which are picked from on their own.
std::vector<ProactiveCandidate> user_lines(const std::vector<EmotionLine>& rows, const LineVoice& voice) {
  std::vector<ProactiveCandidate> out;
  append_user_lines(out, rows, voice);
  return out;
}

// Exact key match; any other topic can still score but adds no rows.
const std::vector<EmotionLine>* topic_rows(std::string_view key) {
  using namespace proactive_tables;
  if (key == "fun") return &topic_fun;
  if (key == "work") return &topic_work;
  if (key == "coding") return &topic_coding;
  if (key == "emotion") return &topic_emotion;
  if (key == "planning") return &topic_planning;
  return nullptr;
}

// Alphabetic property or a numeric general category (Nd, Nl, No).
bool is_alphanumeric(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Seeds are sums of small non-negative terms; wrapping keeps even absurd inputs defined.
int64_t wrapping_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

// English only for exactly "en"; names are trimmed, a blank user becomes "friend" or "teman", a
// blank companion name "Tavizo".
LineVoice line_voice(const models::AppConfig& config) {
  LineVoice voice;
  voice.english = config.language == "en";
  const std::string_view user = config.user_name ? text::trim(*config.user_name) : std::string_view{};
  voice.user = !user.empty() ? std::string(user) : (voice.english ? "friend" : "teman");
  const std::string_view name = text::trim(config.kesto_name);
  voice.companion = !name.empty() ? std::string(name) : "Tavizo";
  return voice;
}

int64_t unix_seconds(models::Instant at) {
  // Floors toward the past, so half a second before 1970 is -1.
  return std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
}

// Lower-cases the text, keeps only alphanumeric code points and puts one space between runs, none
// at the ends: "Hi  Alex, ready?!" becomes "hi alex ready". Filled-in names stay part of the
// signature.
std::string normalize_proactive_signature(std::string_view input) {
  const std::string lower = text::to_lower(input);
  std::string out;
  out.reserve(lower.size());
  bool pending_space = false;
  for (size_t pos = 0; pos < lower.size();) {
    // decode_at yields one code point and its byte length; a kept character's original bytes are
    // copied unchanged.
    const text::Decoded d = text::decode_at(lower, pos);
    const std::string_view piece(lower.data() + pos, d.length);
    pos += d.length;
    if (!text::is_white_space(d.code_point) && is_alphanumeric(d.code_point)) {
      // The out.empty() test drops separators before the first kept character; trailing ones are
      // never flushed.
      if (pending_space && !out.empty()) out.push_back(' ');
      pending_space = false;
      out.append(piece);
    } else {
      // White space and punctuation only mark a break; they never reach the output.
      pending_space = true;
    }
  }
  return out;
}

std::optional<ProactiveCandidate> pick_fresh_proactive_candidate(const std::vector<ProactiveCandidate>& candidates,
                                                                 const std::vector<std::string>& recent, int64_t seed) {
  // An empty list is the only case without a line.
  if (candidates.empty()) return std::nullopt;

  std::unordered_set<std::string> recent_set;
  // Recent texts are normalised the same way, so differences in case, punctuation or spacing do
  // not make a repeat look new.
  for (const auto& text : recent) recent_set.insert(normalize_proactive_signature(text));

  std::vector<const ProactiveCandidate*> unique;
  std::vector<std::string> signatures;
  std::unordered_set<std::string> seen;
  // Candidates with a repeated signature keep only their first occurrence, so the seed indexes the
  // deduplicated list.
  for (const auto& candidate : candidates) {
    std::string signature = normalize_proactive_signature(candidate.content);
    if (!seen.insert(signature).second) continue;
    unique.push_back(&candidate);
    signatures.push_back(std::move(signature));
  }

  const int64_t m = static_cast<int64_t>(unique.size());
  // Seed modulo count, moved into [0, m): seed -7 with 5 lines gives -2, then 3.
  int64_t start = seed % m;
  if (start < 0) start += m;
  // Walks cyclically from start and returns the first line not said recently.
  for (int64_t i = 0; i < m; ++i) {
    const auto index = static_cast<size_t>((start + i) % m);
    if (!recent_set.contains(signatures[index])) return *unique[index];
  }
  // When every line was said recently, the start line is repeated rather than staying silent.
  return *unique[static_cast<size_t>(start)];
}

std::vector<std::pair<std::string, int32_t>> score_proactive_topics(const std::vector<std::string>& recent_user_texts,
                                                                    const std::vector<std::string>& habit_keys) {
  std::map<std::string, int32_t> scores;
  // recent_user_texts is newest first; each band of four texts weighs one less, from 10 for
  // positions 0-3 to 2 for positions 32-35, and every later text weighs 1.
  for (size_t p = 0; p < recent_user_texts.size(); ++p) {
    const size_t band = p / 4;
    const int32_t weight = band <= 8 ? static_cast<int32_t>(10 - band) : 1;
    for (std::string_view key : detect_habit_topic_keys(recent_user_texts[p])) {
      scores[std::string(key)] += weight;
    }
  }
  // Habit keys count by rank once the prefix is cut and the rest trimmed: the first gets 8, the
  // seventh 2, later ones 1, so work then fun add 8 and 7. Keys without the prefix or with nothing
  // after it are skipped.
  for (size_t i = 0; i < habit_keys.size(); ++i) {
    std::string_view key = habit_keys[i];
    if (!key.starts_with(kHabitTopicPrefix)) continue;
    std::string topic(text::trim(key.substr(kHabitTopicPrefix.size())));
    if (topic.empty()) continue;
    const int32_t bump = i < 7 ? static_cast<int32_t>(8 - i) : 1;
    scores[topic] += bump;
  }

  // Highest score first, ties by name; the map already iterates by name, so the order is fully
  // determined.
  std::vector<std::pair<std::string, int32_t>> sorted(scores.begin(), scores.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return sorted;
}

std::vector<ProactiveCandidate> build_proactive_pool(
    const models::AppConfig& config, const models::VoxaProfile& profile, int local_hour,
    const std::vector<std::pair<std::string, int32_t>>& sorted_topics) {
  using namespace proactive_tables;
  const LineVoice voice = line_voice(config);
  std::vector<ProactiveCandidate> pool;

  // Only the first two topics are looked at; one without a table adds nothing and the third does
  // not move up, e.g. music then work gives only the work rows.
  for (size_t i = 0; i < sorted_topics.size() && i < 2; ++i) {
    if (const auto* rows = topic_rows(sorted_topics[i].first)) append_user_lines(pool, *rows, voice);
  }
  append_user_lines(pool, everyday, voice);
  // Hour is the local 0-23, and hour 0 passes all three modulo tests, so midnight can add song,
  // confession and story rows.
  if (local_hour % 3 == 0) append_user_lines(pool, song_and_dance, voice);
  if (local_hour % 5 == 0) append_user_lines(pool, confession, voice);
  if (profile.conversation_count >= 4 && local_hour % 11 == 0) {
    pool.push_back({fmt::format(fmt::runtime(story_prompt.text.in(voice.english)), voice.user, voice.companion),
                    std::string(story_prompt.emotion), std::string(story_prompt.emotion)});
  }
  if (profile.conversation_count >= 4) append_user_lines(pool, focus_check_in, voice);
  // Any style other than heart or work, including an empty one, gets the balance rows.
  if (config.personality_style == "heart") {
    append_user_lines(pool, personality_heart, voice);
  } else if (config.personality_style == "work") {
    append_user_lines(pool, personality_work, voice);
  } else {
    append_user_lines(pool, personality_balance, voice);
  }
  return pool;
}

std::optional<ProactiveCandidate> select_proactive_line(const models::AppConfig& config,
                                                        const models::VoxaProfile& profile,
                                                        const std::vector<std::string>& recent_assistant_texts,
                                                        const std::vector<std::string>& recent_user_texts,
                                                        const std::vector<std::string>& habit_keys,
                                                        const models::Clock& clock) {
  using namespace proactive_tables;
  const LineVoice voice = line_voice(config);
  const models::Instant now = clock.now();
  const std::tm local = clock.local_time(now);
  const int hour = local.tm_hour;
  const int minute = local.tm_min;

  // Each term is added with wrapping, so extreme clock or stat values cannot overflow.
  int64_t seed = unix_seconds(now);
  seed = wrapping_add(seed, 5 * static_cast<int64_t>(minute));
  seed = wrapping_add(seed, 13 * static_cast<int64_t>(profile.conversation_count));
  seed = wrapping_add(seed, 7 * static_cast<int64_t>(profile.hunger));
  seed = wrapping_add(seed, 11 * static_cast<int64_t>(profile.energy));

  // Scored up front but used only by the ordinary pool.
  const auto topics = score_proactive_topics(recent_user_texts, habit_keys);

  // Needs are checked in a fixed order, food before rest: hunger 20 and energy 10 at hour 9 skip
  // the hungry table (odd hour) and land on exhausted. Each branch adds its own offset to the
  // seed.
  if (profile.hunger < 13) {
    return pick_fresh_proactive_candidate(user_lines(very_hungry, voice), recent_assistant_texts, seed);
  }
  if (profile.hunger < 26 && hour % 2 == 0) {
    return pick_fresh_proactive_candidate(user_lines(hungry, voice), recent_assistant_texts, wrapping_add(seed, 3));
  }
  if (profile.energy < 13) {
    return pick_fresh_proactive_candidate(user_lines(exhausted, voice), recent_assistant_texts, wrapping_add(seed, 5));
  }
  if (profile.energy < 25 && hour % 2 == 1) {
    return pick_fresh_proactive_candidate(user_lines(tired, voice), recent_assistant_texts, wrapping_add(seed, 7));
  }
  // With no pressing need, the ordinary pool is used with offset 17.
  return pick_fresh_proactive_candidate(build_proactive_pool(config, profile, hour, topics), recent_assistant_texts,
                                        wrapping_add(seed, 17));
}

}  // namespace companion
