/*
 * Cleans a model reply, then swaps it for a local rule-based reply when it is empty, repeats the
 * last assistant message, seems written in the other language, or matches known canned phrasings.
 * post_process_ai_output drives this: clean_reply strips star- and underscore-delimited segments
 * that read as stage directions or speaker tags and tidies spacing, then three checks run in
 * order. anti_monotone_reply answers by walking a ladder of intent detectors over the lowercased
 * message. It picks among fixed wordings with variant_index over a seed built from the message,
 * conversation count and bond level.
 */
#include "ai/post_process.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <array>
#include <vector>

#include "ai/checkin_replies.hpp"
#include "ai/detectors.hpp"
#include "ai/emotions.hpp"
#include "ai/reply_families.hpp"
#include "ai/variant.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

using text::Bilingual;

// Two normalized replies count as repeats when their first 42 characters agree, even if they
// differ later.
constexpr std::size_t kPrefixCompareChars = 42;
// A delimited segment holding a stage word is dropped only below 27 words. A segment opening with
// a speaker name is dropped only below 19 words, so longer ones are kept as real content.
constexpr std::size_t kStageWordLimit = 27;
constexpr std::size_t kSpeakerWordLimit = 19;

// Each entry is checked with contains_any against the lowercased, trimmed inner text of a
// delimited segment.
const std::vector<std::string_view> kStageWords = {
    "eyes",    "voice",    "smile",  "smiles", "smiling", "grin",     "sigh",       "nod",
    "wink",    "blush",    "giggle", "laugh",  "tears",   "droop",    "softens",    "expression",
    "gestur",  "ekspresi", "mata",   "suara",  "senyum",  "menghela", "mengangguk", "berkedip",
    "tertawa", "tersipu",  "wajah",  "bahu",   "gerak",   "movement", "moves"};

// wrong_language pads the lowercased reply with a space at each end, so these space-bounded
// markers also match a first or last word.
const std::vector<std::string_view> kIndonesianMarkers = {" aku ", " kamu ", " gak ",  " nggak ", " tidak ",
                                                          " dan ", " yang ", " buat ", " lagi ",  " aja ",
                                                          " kamu", " aku",   " bisa ", " mau ",   " dong "};
const std::vector<std::string_view> kEnglishMarkers = {" i ",      " you ",  " your ", " and ",  " the ",
                                                       " can ",    " want ", " with ", " this ", " that ",
                                                       " please ", " let ",  " i'm ",  " i am "};

// Removes white space and quote characters from both ends, repeatedly.
std::string_view trim_segment(std::string_view s) {
  // Loops because stripping quotes can expose more white space. ` " hi " ` trims to `" hi "`,
  // loses its quotes to ` hi `, then trims to `hi`. The loop stops on a pass that removes nothing.
  while (true) {
    const std::string_view t = text::trim(s);
    std::size_t b = 0, e = t.size();
    while (b < e && (t[b] == '"' || t[b] == '\'' || t[b] == '`')) ++b;
    while (e > b && (t[e - 1] == '"' || t[e - 1] == '\'' || t[e - 1] == '`')) --e;
    const std::string_view next = t.substr(b, e - b);
    if (next.size() == s.size()) return next;
    s = next;
  }
}

// Counts runs of non-blank code points; invalid bytes count as non-blank, so "soft  smile" gives
// 2.
std::size_t word_count(std::string_view s) {
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_at(s, pos);
    const bool blank = text::is_white_space(d.code_point) && d.valid;
    if (!blank && !in_word) ++words;
    in_word = !blank;
    pos += d.length;
  }
  return words;
}

// Each run of white space becomes one space, emitted only before a later non-blank and never at
// the start, so leading and trailing white space disappear. Invalid bytes are copied unchanged.
std::string collapse_white_space(std::string_view s) {
  std::string out;
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_at(s, pos);
    if (d.valid && text::is_white_space(d.code_point)) {
      pending_blank = true;
    } else {
      if (pending_blank && !out.empty()) out += ' ';
      pending_blank = false;
      out.append(s.substr(pos, d.length));
    }
    pos += d.length;
  }
  return out;
}

// Star segments are stripped before underscore segments. The replacements tighten a single space
// inside brackets and before punctuation, such as "( hi )" to "(hi)". collapse_white_space then
// removes the doubled spaces that stripping leaves behind.
std::string clean_reply(std::string_view reply) {
  const std::string_view trimmed = text::trim(reply);
  if (trimmed.empty()) return {};
  std::string out = strip_delimited_stage_segments(trimmed, '*');
  out = strip_delimited_stage_segments(out, '_');
  for (auto [from, to] : std::array<std::pair<std::string_view, std::string_view>, 7>{
           {{" .", "."}, {" ,", ","}, {" !", "!"}, {" ?", "?"}, {"( ", "("}, {" )", ")"}, {"  ", " "}}}) {
    out = text::replace_all(out, from, to);
  }
  return collapse_white_space(out);
}

// Compares only against the latest assistant message. If either side normalizes to empty it is
// never a repeat; otherwise equality or a shared 42-character prefix counts.
bool is_repetition(std::string_view reply, const std::vector<models::ChatMessage>& history) {
  const models::ChatMessage* last = latest_assistant_message(history);
  if (!last) return false;
  const std::string a = normalized_for_similarity(reply);
  const std::string b = normalized_for_similarity(last->content);
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  return text::take_chars(a, kPrefixCompareChars) == text::take_chars(b, kPrefixCompareChars);
}

// Flags only when the other language's markers appear and none of the expected ones do; a reply
// with both or neither passes. For english=true, "aku mau" pads to " aku mau ", which has
// Indonesian markers and no English ones, so it is flagged.
bool wrong_language(std::string_view reply, bool english) {
  const std::string padded = " " + text::to_lower(reply) + " ";
  const bool id_marker = contains_any(padded, kIndonesianMarkers);
  const bool en_marker = contains_any(padded, kEnglishMarkers);
  return english ? (id_marker && !en_marker) : (en_marker && !id_marker);
}

bool sounds_mechanical(std::string_view reply, bool english) {
  const std::string lowered = text::to_lower(reply);
  // These phrases are checked in both languages before the language-specific openings and
  // fragments below.
  if (contains_any(lowered,
                   {"aku nangkep pesanmu", "i got your message", "aku dengerin kamu sepenuh hati",
                    "mau aku bantu ubah jadi langkah", "i hear you fully", "turn this into executable steps"})) {
    return true;
  }
  const std::string_view l = lowered;
  if (english) {
    return l.starts_with("i got your message") || l.starts_with("i hear you,") ||
           l.find("without derailing") != std::string_view::npos;
  }
  return l.starts_with("aku nangkep") || l.starts_with("aku dengerin") ||
         l.find("tanpa muter") != std::string_view::npos;
}

}  // namespace

// Text between a pair of delimiter d is trimmed of white space and quotes and then lowercased. The
// whole pair is dropped when it looks like a stage direction or speaker tag within the word
// limits. For example, "Hi *smiles warmly* there" becomes "Hi  there", and clean_reply later
// collapses the spaces. An unmatched or final delimiter is kept, and scanning resumes after it.
std::string strip_delimited_stage_segments(std::string_view text, char d) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find(d, pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    if (open + 1 == text.size()) {
      out += d;
      break;
    }
    const std::size_t close = text.find(d, open + 1);
    if (close == std::string_view::npos) {
      out += d;
      pos = open + 1;
      continue;
    }
    const std::string_view segment = text.substr(open + 1, close - open - 1);
    const std::string inner = text::to_lower(trim_segment(segment));
    bool drop = false;
    if (!inner.empty()) {
      const std::size_t words = word_count(inner);
      const bool stage = contains_any(inner, kStageWords);
      const std::string_view iv = inner;
      const bool speaker =
          iv.starts_with("tavizo") || iv.starts_with("taviz") || iv.starts_with("kesto") || iv.starts_with("assistant");
      // Segments that are empty, like "**", or hold no marker are kept verbatim with their
      // delimiters and original case.
      drop = (stage && words < kStageWordLimit) || (speaker && words < kSpeakerWordLimit);
    }
    if (!drop) {
      out += d;
      out.append(segment);
      out += d;
    }
    pos = close + 1;
  }
  return out;
}

// Lowercases, keeps ICU alphanumeric code points, turns white space runs into one space and drops
// everything else, invalid bytes included. "Hi, there!!" gives "hi there", while "a,b" gives "ab".
std::string normalized_for_similarity(std::string_view s) {
  const std::string lowered = text::to_lower(s);
  std::string out;
  for (std::size_t pos = 0; pos < lowered.size();) {
    const auto d = text::decode_at(lowered, pos);
    if (d.valid && u_isalnum(static_cast<UChar32>(d.code_point))) {
      out.append(lowered, pos, d.length);
    } else if (d.valid && text::is_white_space(d.code_point)) {
      if (out.empty() || out.back() != ' ') out += ' ';
    }
    pos += d.length;
  }
  return std::string(text::trim(out));
}

std::string anti_monotone_reply(const models::AppConfig& config, std::string_view message,
                                const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                                const models::Clock& clock) {
  // Thanks for kind words: Indonesian answers them before anything else, English
  // only after the check-ins.
  static constexpr Bilingual kFriend = {"teman", "friend"};
  static constexpr Bilingual kThanks = {"Aww makasih, {}. Kamu bikin hati robotku jadi hangat.",
                                        "Thanks for saying that, {}. You just made my little robot heart brighter."};
  const bool en = config.language == "en";
  // Without a configured user name the reply addresses the user as "teman" or "friend".
  const std::string name = config.user_name ? *config.user_name : std::string(kFriend.in(en));
  const std::string lower = text::to_lower(message);
  // The seed only changes with the lowercased message, conversation count and bond level, so the
  // same inputs pick the same wording.
  const std::string seed = fmt::format("anti-mono|{}|{}|{}", lower, profile.conversation_count, profile.bond_level);
  if (!en && detect_affection_intent(lower)) return fill(kThanks.id, {name});
  const std::string prefix = personality_prefix(en, config.personality_style, config.communication_style, seed);
  if (auto intent = detect_mood_support_intent(lower)) {
    return mood_support_reply(en, prefix, name, *intent, profile.hunger, profile.energy);
  }
  if (auto signal = detect_user_emotional_signal(lower)) {
    return empathy_reply(en, prefix, name, *signal);
  }
  if (auto out = continuation_reply(en, prefix, name, profile.hunger, profile.energy, history, lower)) {
    return out->reply;
  }
  if (auto out = smalltalk_checkin_reply(en, prefix, name, config.kesto_name, profile, lower, clock)) {
    return out->reply;
  }
  if (en && detect_affection_intent(lower)) return fill(kThanks.en, {name});
  if (detect_entertainment_intent(lower)) {
    static constexpr std::array<Bilingual, 3> kFun = {{
        {"Mode seru aktif, {}. Mau tebak-tebakan receh atau mini game kata?",
         "Fun mode on, {}. Quick one: want a silly joke or tiny guessing game?"},
        {"Asik, {}. Pilih satu: jokes imut, cerita random, atau challenge 30 detik.",
         "I am in playful mode, {}. Pick one: random story, riddle, or mini word game."},
        {"Gas seru-seruan, {}. Aku mulai dari humor ringan dulu boleh?",
         "Yay, let us make this fun, {}. I can start with a cute joke in 3...2...1."},
    }};
    return fill(kFun[variant_index(seed, 3)].in(en), {name});
  }
  if (detect_venting_intent(lower)) {
    static constexpr std::array<Bilingual, 3> kVent = {{
        {"Aku di sini kok, {}. Cerita pelan-pelan aja, aku dengerin penuh.",
         "I am here, {}. You can vent freely and I will stay with you."},
        {"Aman ya, {}. Keluarin dulu semuanya, nanti aku bantu rapihin pelan-pelan.",
         "Take your time, {}. Tell me the heaviest part first, I am listening."},
        {"Aku temenin kamu, {}. Mau mulai dari bagian yang paling bikin berat dulu.",
         "You are safe here, {}. Let it out first, then we sort it gently."},
    }};
    return fill(kVent[variant_index(seed, 3)].in(en), {name});
  }
  // is_short_confirmation receives the original message, not the lowercased copy.
  if (is_short_confirmation(message)) {
    static constexpr Bilingual kStillHere = {
        "{} Sip, {}. Kita tetap lanjut di konteks tadi, aku ngikutin alurnya.",
        "{} Nice, {}. I am still with your previous context, so we stay connected."};
    // Here and in kOther the personality prefix leads the sentence; the thanks, fun and vent
    // wordings carry no prefix.
    return fill(kStillHere.in(en), {prefix, name});
  }
  static constexpr std::array<Bilingual, 4> kOther = {{
      {"{} Aku bareng kamu, {}. Aku nangkep poinmu dan bakal jawab tetap nyambung.",
       "{} I am with you, {}. I got your point and I will keep this conversation connected."},
      {"{} Kita lanjut di alur yang sama, {}. Aku respon langsung dari pesan terakhirmu tanpa reset.",
       "{} Staying in the same thread, {}. I can respond directly to your last point without resetting."},
      {"{} Aku nangkep maksudmu, {}. Kita bisa terusin natural dari titik ini, tanpa reset topik.",
       "{} I got your point, {}. We continue naturally from here, no reset needed."},
      {"{} Aku dengerin, {}. Aku jawab dengan hangat dan tetap relevan ke yang kamu bilang barusan.",
       "{} I hear you, {}. I will answer this in a warm and direct way, still aligned with your context."},
  }};
  return fill(kOther[variant_index(seed, 4)].in(en), {prefix, name});
}

AiOutput post_process_ai_output(AiOutput output, const models::AppConfig& config, std::string_view message,
                                const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                                const models::Clock& clock) {
  const bool en = config.language == "en";
  output.reply = clean_reply(output.reply);
  // An empty cleaned reply always takes its emotion from the profile stats, unlike replace below,
  // which only overrides "idle".
  if (output.reply.empty()) {
    output.reply = anti_monotone_reply(config, message, history, profile, clock);
    output.emotion = emotion_from_stats(profile);
    output.remember = false;
    output.memory.reset();
    return output;
  }
  // A replaced reply never stores a memory: remember is cleared and memory reset.
  auto replace = [&] {
    output.reply = anti_monotone_reply(config, message, history, profile, clock);
    if (output.emotion == "idle") output.emotion = emotion_from_stats(profile);
    output.remember = false;
    output.memory.reset();
  };
  // The checks run in order and each later one tests the reply as the previous step left it,
  // replacement included.
  if (is_repetition(output.reply, history)) replace();
  if (wrong_language(output.reply, en)) replace();
  if (sounds_mechanical(output.reply, en)) replace();
  return output;
}

}  // namespace ai
