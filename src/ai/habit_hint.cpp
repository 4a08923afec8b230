/*
 * Builds a bilingual prompt hint that summarizes the user's recurring topics, their lean towards
 * tasks or feelings, and how casual their tone is. It takes the user-role history messages plus
 * the current message and scores the newest 60 with weights that fall as the texts get older. Each
 * text is tested against the topic keyword table and three marker lists. Stored memories that name
 * a topic's habit phrase add a fixed bonus. Topics are then ranked, and the preference and tone
 * sentences are chosen from the gaps between counters. The topic table is built once and shared by
 * scoring, memory matching and label lookup.
 */
#include "ai/habit_hint.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include <fmt/format.h>

#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

using text::Bilingual;

// Stands in for the topic list when no text or memory hit any topic keyword.
constexpr Bilingual kNoTopic = {"belum ada topik dominan berulang", "no dominant recurring topic yet"};
constexpr Bilingual kActionPreference = {"preferensi interaksi cenderung actionable",
                                         "interaction preference leans action-oriented"};
constexpr Bilingual kEmpathyPreference = {"preferensi interaksi cenderung empatik dan check-in perasaan",
                                          "interaction preference leans empathetic check-ins"};
constexpr Bilingual kBalancedPreference = {
    "preferensi interaksi seimbang antara eksekusi dan dukungan emosional",
    "interaction preference is balanced between execution and emotional support"};
constexpr Bilingual kCasualTone = {"nada santai/slang cukup sering muncul", "casual/slang tone often appears"};
constexpr Bilingual kNeutralTone = {"nada percakapan netral lebih dominan", "neutral conversational tone is common"};
// Placeholders: the topics, the preference, the tone.
constexpr Bilingual kHint = {
    "Topik berulang dominan: {}. {}. {}. Sesekali sambungkan respons ke topik ini secara natural, jangan dipaksa di "
    "setiap balasan.",
    "Dominant recurring topics: {}. {}. {}. Occasionally reconnect to these topics naturally, not every reply."};

// key is both the count map's key and the tie-break order. keywords are tested against lower-cased
// texts. habit is looked for in memories in either language. label is what the hint prints.
struct HabitTopic {
  std::string_view key;
  std::vector<std::string_view> keywords;
  Bilingual habit;  // how a stored memory phrases it
  Bilingual label;  // how the hint names it
};

// In the keyword table's order; the memory phrases are tested in the same order.
const std::array<HabitTopic, 7>& topics() {
  // A function-local static, so it is built on the first call and kept for every later one.
  static const std::array<HabitTopic, 7> table = {{
      {"work",
       {"kerja", "kerjaan", "project", "proyek", "deadline", "task", "prioritas", "produktif", "productivity",
        "meeting", "bisnis"},
       {"kebiasaan user: sering membahas kerja", "user habit: frequently discusses work"},
       {"kerja/produktif", "work/productivity"}},
      {"emotion",
       {"curhat", "sedih", "cemas", "khawatir", "capek", "lelah", "burnout", "marah", "kesal", "stressed", "stress",
        "anxious", "upset", "i feel", "aku merasa"},
       {"sering curhat emosional", "emotional sharing"},
       {"curhat emosi", "emotional sharing"}},
      {"coding",
       {"kode", "coding", "bug", "debug", "error", "server", "api", "deploy", "database", "frontend", "backend", "rust",
        "typescript", "sql"},
       {"sering bertanya tentang coding", "asks about coding"},
       {"coding/teknis", "coding/technical"}},
      {"learning",
       {"belajar", "materi", "ujian", "kelas", "study", "learn", "exam", "course", "pelajaran", "ringkas", "rangkum",
        "summary"},
       {"sering membahas belajar", "discusses learning"},
       {"belajar/studi", "learning/study"}},
      {"creative",
       {"konten", "content", "desain", "design", "copywriting", "caption", "storytelling", "kreatif", "creative",
        "ide"},
       {"sering mengeksplor ide", "explores ideas"},
       {"kreatif/konten", "creative/content"}},
      {"planning",
       {"jadwal", "schedule", "calendar", "kalender", "catatan", "note", "to do", "todo", "plan", "rencana", "reminder",
        "ingatkan"},
       {"sering meminta jadwal", "asks for schedules"},
       {"planning/jadwal", "planning/schedule"}},
      {"fun",
       {"hibur", "joke", "jokes", "nyanyi", "dance", "tarian", "lagu", "spotify", "music", "game", "bosan", "fun",
        "seru"},
       {"interaksi playful", "playful interaction"},
       {"hiburan/playful", "playful entertainment"}},
  }};
  return table;
}

// A text holding any of these markers adds its weight to the emotional counter once, however many
// markers it contains.
constexpr std::array<std::string_view, 12> kEmotionalMarkers = {"aku merasa",   "aku lagi", "i feel", "i'm feeling",
                                                                "i am feeling", "curhat",   "vent",   "sedih",
                                                                "cemas",        "khawatir", "capek",  "burnout"};

// Short markers such as "lo" or "lu" also match inside longer words (for example "halo"), so many
// texts count as casual.
constexpr std::array<std::string_view, 14> kCasualMarkers = {"gue", "gw",  "lo",  "lu",  "bro",  "sis",    "wkwk",
                                                             "lol", "gak", "ga ", "nih", "dong", "banget", "sih"};

// Matched case-sensitively as raw substrings. Callers lower-case first. "buka " needs the trailing
// space to match.
constexpr std::array<std::string_view, 29> kTaskPhrases = {
    "tolong", "bantu", "buat",    "bikinin", "buatkan",  "kerjain",      "kerjakan",  "jadwal",  "schedule", "calendar",
    "catat",  "note",  "ringkas", "summary", "rangkum",  "terjemah",     "translate", "rewrite", "rapikan",  "kode",
    "coding", "debug", "analisa", "analyze", "/control", "open browser", "open_url",  "bukain",  "buka "};

// True when any phrase occurs as a raw substring. No case folding happens here.
template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& phrases) {
  return std::ranges::any_of(phrases, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

// Compares only ASCII letters case-insensitively; other bytes must be equal. Strings of different
// lengths compare unequal.
bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

bool has_explicit_task_intent(std::string_view text) {
  return contains_any(text, kTaskPhrases);
}

std::string build_organic_habit_hint(const models::AppConfig& preferences, std::string_view message,
                                     const std::vector<models::ChatMessage>& history,
                                     const std::vector<std::string>& memories) {
  // Views into history and message, oldest first, with the current message last. They stay valid
  // because both arguments outlive the function.
  std::vector<std::string_view> texts;
  for (const auto& m : history) {
    if (ascii_iequals(m.role, "user")) texts.push_back(m.content);
  }
  texts.push_back(message);

  // Only topics with at least one hit get an entry, so fewer than three may be ranked.
  std::map<std::string_view, int32_t> counts;
  int32_t emotional = 0;
  int32_t task = 0;
  int32_t casual = 0;

  const auto& table = topics();
  std::size_t position = 0;
  // Walks newest first and stops after 60 texts. Anything older is ignored.
  for (auto it = texts.rbegin(); it != texts.rend() && position < 60; ++it, ++position) {
    // Positions 0–4 weigh 10, 5–9 weigh 9, and so on down to 40–44 at 2. Positions 45–59 weigh 1.
    const int32_t weight = position < 45 ? 10 - static_cast<int32_t>(position / 5) : 1;
    const std::string lowered = text::to_lower(*it);
    // A topic gains a text's weight at most once per text, however many of its keywords appear.
    for (const HabitTopic& topic : table) {
      const bool present =
          std::ranges::any_of(topic.keywords, [&](std::string_view k) { return lowered.find(k) != std::string::npos; });
      if (present) counts[topic.key] += weight;
    }
    // Passes the lower-cased copy because the task check is case-sensitive.
    if (has_explicit_task_intent(lowered)) task += weight;
    if (contains_any(lowered, kEmotionalMarkers)) emotional += weight;
    if (contains_any(lowered, kCasualMarkers)) casual += weight;
  }

  // Each memory adds 5 to at most one topic: the first in table order whose habit phrase it
  // contains in either language. The break skips all later topics.
  for (const std::string& memory : memories) {
    const std::string lowered = text::to_lower(memory);
    for (const HabitTopic& topic : table) {
      if (lowered.find(topic.habit.id) != std::string::npos || lowered.find(topic.habit.en) != std::string::npos) {
        counts[topic.key] += 5;
        break;
      }
    }
  }

  // Any language value other than exactly "en" gives Indonesian.
  const bool english = preferences.language == "en";
  std::vector<std::pair<std::string_view, int32_t>> ranked(counts.begin(), counts.end());
  // The map is in key order, so a stable sort by count leaves equal counts in key order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

  std::string topic_list;
  // At most three topics, highest count first. If "work" and "coding" both score 20, "coding"
  // comes first because it is earlier in key order.
  for (std::size_t i = 0; i < ranked.size() && i < 3; ++i) {
    // Always finds its topic, because every key in counts was taken from this same table.
    const auto found = std::ranges::find_if(table, [&](const HabitTopic& t) { return t.key == ranked[i].first; });
    if (i != 0) topic_list += ", ";
    topic_list += found->label.in(english);
  }
  if (topic_list.empty()) topic_list = kNoTopic.in(english);

  // Needs a gap of more than 8. With task 20 and emotional 10, 20 > 18 gives the action sentence.
  // With task 15 and emotional 10 it stays balanced.
  const Bilingual& preference = task > emotional + 8   ? kActionPreference
                                : emotional > task + 8 ? kEmpathyPreference
                                                       : kBalancedPreference;
  // One casual text in positions 15–19 (weight 7) is enough. A single one at position 20 or later
  // (weight 6 or less) is not.
  const Bilingual& tone = casual >= 7 ? kCasualTone : kNeutralTone;
  // The template is picked at run time, so the format string is checked then. Its three slots take
  // the topics, the preference and the tone, in that order.
  return fmt::format(fmt::runtime(kHint.in(english)), topic_list, preference.in(english), tone.in(english));
}

}  // namespace ai
