/*
 * Builds the local engine's canned replies: a time-of-day phrase, check-in answers (eating,
 * how-are-you, what-are-you-doing), follow-ups to short confirmations, and a generic fallback.
 * Each reply kind keeps an English table and a non-English table chosen by `english`, and its
 * templates are filled with `fill`. The argument order follows the "{}" order of each template.
 * Variants come from `variant_index` over seeds built from a tag, the lowered message and
 * `conversation_count`. The same message therefore gets the same wording within a conversation but
 * can change as the count grows.
 */
#include "ai/checkin_replies.hpp"

#include <fmt/format.h>

#include <array>
#include <ctime>
#include <vector>

#include "ai/detectors.hpp"
#include "ai/emotions.hpp"
#include "ai/reply_families.hpp"
#include "ai/variant.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

std::tm local_now(const models::Clock& clock) {
  return clock.local_time(clock.now());
}

}  // namespace

// English has four hour bands: 4–10 morning, 11–16 afternoon, 17–20 evening, and night otherwise.
// The other language has five bands and wraps 23–3 into its last one.
std::string now_phrase(bool english, std::string_view seed, const models::Clock& clock) {
  const std::tm t = local_now(clock);
  const int h = t.tm_hour;
  std::string_view part;
  if (english) {
    part = (h >= 4 && h <= 10)    ? "morning"
           : (h >= 11 && h <= 16) ? "afternoon"
           : (h >= 17 && h <= 20) ? "evening"
                                  : "night";
  } else {
    part = (h >= 4 && h <= 10)    ? "pagi"
           : (h >= 11 && h <= 14) ? "siang"
           : (h >= 15 && h <= 17) ? "sore"
           : (h >= 18 && h <= 22) ? "malam"
                                  : "dini hari";
  }
  // Picks one of three phrasings by seed. Variant 1 pads only the minute, so 9:05 reads "at 9:05
  // right now" or "jam 9.05 ini".
  switch (variant_index(seed, 3)) {
    case 0:
      return english ? fmt::format("this {}", part) : fmt::format("{} ini", part);
    case 1:
      return english ? fmt::format("at {}:{:02} right now", h, t.tm_min) : fmt::format("jam {}.{:02} ini", h, t.tm_min);
    default:
      return english ? fmt::format("in this {}", part) : fmt::format("di {} ini", part);
  }
}

namespace {

// ASCII case-insensitive exact match, so "Assistant" matches while "assistants" fails the length
// check.
bool is_assistant_role(std::string_view role) {
  static constexpr std::string_view kAssistant = "assistant";
  if (role.size() != kAssistant.size()) return false;
  for (std::size_t i = 0; i < role.size(); ++i) {
    char c = role[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kAssistant[i]) return false;
  }
  return true;
}

// Per-language check-in texts. `time_before_mood` exists because the how-are-you templates place
// the time and mood slots in opposite orders. `moods` is indexed in the order listed in its
// comment.
struct CheckinTexts {
  std::string_view seed_tag;
  std::vector<std::string_view> food, how, doing;
  std::string_view hungriest, peckish, fed;
  std::string_view how_reply;
  bool time_before_mood;
  std::string_view doing_reply;
  // mood phrases: sad, cheerful, angry, sleepy, worried, focused, other
  std::array<std::string_view, 7> moods;
};

const CheckinTexts kCheckinEn{
    "time-smalltalk-en",
    {"did you eat", "have you eaten", "ate yet", "are you hungry", "you hungry"},
    {"how are you", "how are u", "you okay", "are you okay", "how's it going"},
    {"what are you doing", "what're you doing", "what are u doing", "doing what", "wyd"},
    "{} Not yet, {}. {} is pretty hungry at {}% {}. If you can, feed me a bit. Have you eaten yet?",
    "{} I had a tiny snack, but I am still a bit hungry at {}% {}. How about you, have you eaten yet, {}?",
    "{} Yep, I am good now {}. Thanks for checking on me. Have you eaten yet, {}?",
    "{} {} is {} {}. Thanks for checking in. How are you feeling today, {}?",
    false,
    "{} I am on standby with you {} and ready to help anytime. Do you want a light chat first or do you need help on "
    "something specific, {}?",
    {"a little mellow", "pretty cheerful", "slightly irritated earlier, but settling now", "a little sleepy",
     "a bit worried", "in a focused mode", "doing okay"},
};

const CheckinTexts kCheckinId{
    "time-smalltalk-id",
    {"apa kamu sudah makan", "kamu sudah makan", "kamu udah makan", "udah makan", "sudah makan", "makan belum",
     "udah makan belum", "sudah makan belum", "kamu lapar", "lagi lapar"},
    {"apa kabar", "gimana kabar", "kabar kamu", "lagi gimana", "kamu gimana", "baik-baik aja", "baik baik aja"},
    {"lagi ngapain", "sedang ngapain", "lagi apa", "sedang apa", "ngapain aja"},
    "{} Belum nih, {}. {} lagi lapar {}% {}. Kalau sempat, kasih aku feed ya. Kamu sendiri sudah makan belum?",
    "{} Aku sudah ngemil dikit, tapi masih agak lapar {}% {}. Kamu sendiri sudah makan belum, {}?",
    "{} Udah kok, perut robotku aman sekarang {}. Makasih udah nanya. Kamu sendiri sudah makan belum, {}?",
    "{} Kabar {} {} lagi {}. Makasih udah cek kabarku. Kamu sendiri gimana hari ini, {}?",
    true,
    "{} Aku lagi standby nemenin kamu {} sambil siap bantu apa pun. Kamu pengin ngobrol santai dulu atau lagi butuh "
    "bantuan spesifik, {}?",
    {"agak mellow", "lagi cukup gembira", "sempat sensitif, tapi mulai stabil", "agak ngantuk", "sedikit khawatir",
     "lagi fokus", "lagi oke"},
};

// Maps profile mood ids to a phrase. "happy", "proud", "excited" and "playful" share the cheerful
// entry, and any unknown id falls to the last entry.
std::string_view mood_phrase(const CheckinTexts& t, std::string_view mood) {
  if (mood == "sad") return t.moods[0];
  if (mood == "happy" || mood == "proud" || mood == "excited" || mood == "playful") return t.moods[1];
  if (mood == "angry") return t.moods[2];
  if (mood == "sleepy") return t.moods[3];
  if (mood == "worried") return t.moods[4];
  if (mood == "focused") return t.moods[5];
  return t.moods[6];
}

AiOutput output(std::string reply, std::string emotion) {
  return AiOutput{std::move(reply), std::move(emotion)};
}

// Food, then how-are-you, then doing are tried in that order, and the first keyword hit wins. "how
// are you, did you eat" is answered as a food question, and with no hit the result is nothing.
std::optional<AiOutput> checkin(const CheckinTexts& t, std::string_view prefix, std::string_view user,
                                std::string_view companion, const models::VoxaProfile& profile,
                                std::string_view lowered, const models::Clock& clock, bool english) {
  const std::string seed = fmt::format("{}|{}|{}", t.seed_tag, lowered, profile.conversation_count);
  if (contains_any(lowered, t.food)) {
    const std::string time = now_phrase(english, seed, clock);
    // The shown percent is 100 minus the hunger stat clamped to 100, so hunger 20 reads "80%" and
    // 130 reads "0%".
    const std::string figure = std::to_string(100 - std::min<uint32_t>(profile.hunger, 100));
    // Checked in this order, so a value at or below `kCheckinHungriestMax` always takes the
    // worried reply before the peckish test.
    if (profile.hunger <= kCheckinHungriestMax) {
      return output(fill(t.hungriest, {prefix, user, companion, figure, time}), "worried");
    }
    if (profile.hunger <= kCheckinPeckishMax) return output(fill(t.peckish, {prefix, figure, time, user}), "calm");
    return output(fill(t.fed, {prefix, time, user}), "happy");
  }
  if (contains_any(lowered, t.how)) {
    const std::string time = now_phrase(english, seed, clock);
    const std::string_view mood = mood_phrase(t, profile.mood);
    // English puts mood before time and the other language puts time before mood, which matches
    // their template slots.
    const std::string reply = t.time_before_mood ? fill(t.how_reply, {prefix, companion, time, mood, user})
                                                 : fill(t.how_reply, {prefix, companion, mood, time, user});
    // The emotion echoes the profile mood after `normalize_emotion`.
    return output(reply, normalize_emotion(profile.mood));
  }
  if (contains_any(lowered, t.doing)) {
    const std::string time = now_phrase(english, seed, clock);
    return output(fill(t.doing_reply, {prefix, time, user}), "curious");
  }
  return std::nullopt;
}

struct Topic {
  std::vector<std::string_view> keywords;
  std::string_view emotion;
};

struct ContinuationTexts {
  // Topics and their replies share indices, and `replies` holds two extra entries for the question
  // and fallback cases.
  std::array<Topic, 4> topics;              // fun, plan, company, rest
  std::array<std::string_view, 6> replies;  // fun, plan, company, rest, question, otherwise
};

const ContinuationTexts kContinuationEn{
    {{{{"dance", "sing", "song", "entertain", "riddle", "joke"}, "playful"},
      {{"plan", "priority", "step", "action", "target", "execute"}, "focused"},
      {{"calm mode", "slowly together", "stay with me", "mellow", "bored", "grumpy", "online again"}, "calm"},
      {{"rest", "break", "breathe", "calm"}, "calm"}}},
    {"{} Nice, {}. Fun mode starts now: I will drop a quick playful riddle, then you choose word game or mini story.",
     "{} Perfect, {}. Give me your one main goal first, and I will break it into a light first step.",
     "{} Thanks for the quick answer. Let us do a 30-second check-in: what is the one thing you want to resolve "
     "first, {}?",
     "{} Great, thanks for confirming. Let us go gently: one slow breath, then tell me the one thing weighing on your "
     "mind.",
     "{} Nice, {}. Your answer landed. I will continue from our previous flow so it stays connected.",
     "{} Sounds good, {}. Let us continue naturally from where we left off."},
};

const ContinuationTexts kContinuationId{
    {{{{"menari", "dance", "nyanyi", "lagu", "hibur", "tebak-tebakan", "joke"}, "playful"},
      {{"rencana", "plan", "prioritas", "langkah", "eksekusi", "target"}, "focused"},
      {{"mode tenang", "pelan tapi stabil", "temenin aku", "mellow", "bosan", "ngambek", "tetap online"}, "calm"},
      {{"istirahat", "break", "rest", "napas", "tenang"}, "calm"}}},
    {"{} Asik, {}. Kita mulai fun mode sekarang: aku kasih satu tebakan lucu dulu, lalu kamu pilih mau lanjut game "
     "kata atau mini cerita.",
     "{} Sip, {}. Kasih aku satu tujuan utama kamu dulu, nanti aku pecah jadi langkah paling ringan buat mulai.",
     "{} Oke, makasih sudah respon cepat. Kita bikin check-in 30 detik dulu: sekarang hal paling pengin kamu beresin "
     "apa, {}?",
     "{} Oke, makasih udah jawab. Kita lanjut pelan ya: tarik napas sekali, lalu ceritain satu hal yang paling ganggu "
     "pikiranmu sekarang.",
     "{} Sip, {}. Jawabanmu masuk. Aku lanjut dari obrolan tadi ya, biar tetap nyambung dan enak.",
     "{} Siap, {}. Kita lanjut santai dari titik tadi, aku tetap ngikutin ritme kamu."},
};

// Runs only for short confirmations with an assistant message in history. It matches topics in
// array order against that message, lowered, so "want a joke or a plan?" counts as fun.
std::optional<AiOutput> continuation(const ContinuationTexts& t, std::string_view prefix, std::string_view user,
                                     uint32_t hunger, uint32_t energy, const std::vector<models::ChatMessage>& history,
                                     std::string_view lowered) {
  if (!is_short_confirmation(lowered)) return std::nullopt;
  const models::ChatMessage* last = latest_assistant_message(history);
  if (!last) return std::nullopt;
  const std::string said = text::to_lower(last->content);
  for (std::size_t i = 0; i < t.topics.size(); ++i) {
    if (contains_any(said, t.topics[i].keywords)) {
      return output(fill(t.replies[i], {prefix, user}), std::string(t.topics[i].emotion));
    }
  }
  // With no topic match, a '?' in the last assistant message gives the question reply. Otherwise
  // the emotion comes from the hunger and energy stats.
  if (last->content.find('?') != std::string::npos) return output(fill(t.replies[4], {prefix, user}), "curious");
  return output(fill(t.replies[5], {prefix, user}), emotion_from_stats(hunger, energy));
}

// `followup_q` and `followup_s` are seed templates, not reply text. `second_limit` is in seconds
// since midnight: 61,200 (17:00) for English and 54,000 (15:00) for the other.
struct GenericTexts {
  std::string_view tag;         // "generic-en"
  std::string_view followup_q;  // "generic-followup-en-q-{}"
  std::string_view followup_s;
  std::vector<std::string_view> question_words;
  std::array<std::string_view, 4> core_q, core_s;
  std::array<std::string_view, 3> follow_q, follow_s;
  std::string_view hungry, low_energy, micro_break;
  std::string_view closer1, closer2;
  std::array<std::string_view, 3> next_part;  // before 11:00, before the second limit, later
  long second_limit;
  std::string_view closer3;  // "{}" hour, "{}" minute
};

const GenericTexts kGenericEn{
    "generic-en",
    "generic-followup-en-q-{}",
    "generic-followup-en-s-{}",
    {"?", "how", "why", "what", "when", "who", "where", "can", "could", "should"},
    {"{} Absolutely, {}. I can help you answer this clearly.",
     "{} Good question, {}. I am with you and ready to break it down.",
     "{} Got you, {}. Let us solve this step by step.",
     "{} I am aligned with your question, {}. Let us get to a solid answer."},
    {"{} I am with you, {}. I am staying in your current context.",
     "{} Noted, {}. I understand your direction and I am ready to continue.",
     "{} Got it, {}. I will keep this thread coherent and natural.",
     "{} Thanks for sharing, {}. I am fully aligned with your latest point."},
    {" Do you want the quick answer first or full detail?",
     " Should I prioritize a practical fix or deeper explanation?",
     " Is there one key detail you want me to focus on first?"},
    {" Do you want a chill chat tone or direct execution mode now?",
     " Want me to continue as emotional support first or task partner first?",
     " If you want, I can continue from the most important point right now."},
    " Also, I am a little hungry right now.",
    " My energy is low, but I am still here with you.",
    " After this, let us do a 2-minute micro-break to stay sharp.",
    " By the way, {}, I am fully here with you.",
    " If you want, we can do another short check-in later {}.",
    {"this afternoon", "this evening", "tonight"},
    61'200,
    " It is {}:{} now, so we can keep a calm steady pace.",
};

const GenericTexts kGenericId{
    "generic-id",
    "generic-followup-q-{}",
    "generic-followup-s-{}",
    {"?", "gimana", "bagaimana", "kenapa", "siapa", "kapan", "where", "why", "what", "how", "when", "who"},
    {"{} Bisa banget, {}. Aku bantu jawab ini pelan tapi tepat.",
     "{} Oke {}, pertanyaanmu valid dan aku siap bantu sampai beres.",
     "{} Siap, {}. Kita bahas ini step by step biar jelas.",
     "{} Aku ikut alur pertanyaanmu, {}. Kita cari jawaban paling pas bareng."},
    {"{} Aku bareng kamu, {}. Aku nyambung sama yang kamu lagi bahas.",
     "{} Noted, {}. Aku paham arahnya dan siap lanjut dari sini.",
     "{} Oke, {}. Aku tetap di konteks ini biar obrolan kita konsisten.",
     "{} Sip, {}. Aku nangkep inti pesannya dan siap terusin dengan natural."},
    {" Mau aku jawab versi singkat dulu atau langsung detail?",
     " Kamu mau aku fokus ke solusi cepat atau penjelasan lengkap?",
     " Ada detail utama yang mau kamu prioritaskan dulu?"},
    {" Mau lanjut santai atau langsung kita eksekusi langkah konkretnya?",
     " Kamu pengin aku respon sebagai teman ngobrol dulu atau partner kerja dulu?",
     " Kalau kamu mau, aku bisa terusin dari poin paling penting sekarang."},
    " By the way, aku agak lapar nih.",
    " Energi aku lagi turun, tapi aku tetap di sini buat kamu.",
    " Habis ini kita ambil micro-break 2 menit, biar otak tetap fresh.",
    " Btw {}, aku tetap standby buat kamu.",
    " Kalau kamu mau, nanti {} kita check-in lagi sebentar.",
    {"siang", "sore", "malam"},
    54'000,
    " Sekarang sudah jam {}.{}, kita bisa lanjut dengan ritme santai.",
};

// Any listed question word found in the message selects question texts. Index `i` (of 4) picks the
// opening line and also, below, the closer. The follow-up index `j` (of 3) uses a seed derived
// from the same base seed.
std::string generic(const GenericTexts& t, bool english, std::string_view prefix, std::string_view user,
                    const models::VoxaProfile& profile, std::string_view lowered, const models::Clock& clock) {
  const bool question = contains_any(lowered, t.question_words);
  const std::string g = fmt::format("{}|{}|{}", t.tag, lowered, profile.conversation_count);
  const std::size_t i = variant_index(g, 4);
  std::string out = fill(question ? t.core_q[i] : t.core_s[i], {prefix, user});
  const std::string follow_seed = fill(question ? t.followup_q : t.followup_s, {g});
  const std::size_t j = variant_index(follow_seed, 3);
  out += question ? t.follow_q[j] : t.follow_s[j];
  // Hunger under 26 outranks low energy. The micro-break note appears only on every sixth
  // conversation (6, 12, …), never on count 0.
  if (profile.hunger < 26) {
    out += t.hungry;
  } else if (profile.energy < 26) {
    out += t.low_energy;
  } else if (profile.conversation_count != 0 && profile.conversation_count % 6 == 0) {
    out += t.micro_break;
  }
  const std::tm now = local_now(clock);
  // Closer by `i`: 0 adds none, 1 a time phrase, 2 a later check-in, 3 the clock time.
  switch (i) {
    case 1:
      out += fill(t.closer1, {now_phrase(english, g, clock)});
      break;
    case 2: {
      // At 14:30 this is 52,200 s. That is past 11:00 (39,600) and below English's 61,200, so
      // English picks "this evening", while the other language, past its 54,000 limit, gets... no:
      // below 54,000, so it picks "sore".
      const long seconds = now.tm_hour * 3600L + now.tm_min * 60L + now.tm_sec;
      const std::string_view part = seconds < 39'600           ? t.next_part[0]
                                    : seconds < t.second_limit ? t.next_part[1]
                                                               : t.next_part[2];
      out += fill(t.closer2, {part});
      break;
    }
    case 3:
      // Hour unpadded and minute zero-padded, so 9:05 prints as "9:05" or "9.05".
      out += fill(t.closer3, {std::to_string(now.tm_hour), fmt::format("{:02}", now.tm_min)});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

// Walks newest first and returns a pointer into `history`, which is valid only while that vector
// is unchanged. The result is null when no assistant turn exists.
const models::ChatMessage* latest_assistant_message(const std::vector<models::ChatMessage>& history) {
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (is_assistant_role(it->role)) return &*it;
  }
  return nullptr;
}

std::optional<AiOutput> smalltalk_checkin_reply(bool english, std::string_view prefix, std::string_view user,
                                                std::string_view companion, const models::VoxaProfile& profile,
                                                std::string_view lowered, const models::Clock& clock) {
  return checkin(english ? kCheckinEn : kCheckinId, prefix, user, companion, profile, lowered, clock, english);
}
std::optional<AiOutput> continuation_reply(bool english, std::string_view prefix, std::string_view user,
                                           uint32_t hunger, uint32_t energy,
                                           const std::vector<models::ChatMessage>& history, std::string_view lowered) {
  return continuation(english ? kContinuationEn : kContinuationId, prefix, user, hunger, energy, history, lowered);
}
std::string generic_reply(bool english, std::string_view prefix, std::string_view user,
                          const models::VoxaProfile& profile, std::string_view lowered, const models::Clock& clock) {
  return generic(english ? kGenericEn : kGenericId, english, prefix, user, profile, lowered, clock);
}

}  // namespace ai
