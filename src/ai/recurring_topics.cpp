/*
 * Scores seven fixed themes by counting keyword substrings in the user's texts, then turns the
 * strongest themes into a prompt line. recurring_topic_hint builds one TopicScores array and
 * passes each text through detect_recurring_topic_scores with a weight set by its source: recent
 * user messages count 3, memories 2 and the self-description 1. Each array index is the row index
 * in the profiles() table, so the table order and the TopicScores layout must stay in step. Themes
 * with at least 3 points are ranked, and at most three are printed.
 */
#include "ai/recurring_topics.hpp"

#include <algorithm>
#include <limits>

#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

// One theme: its sort key, its bilingual label and description, and the lower-case substrings that
// count as hits.
struct TopicProfile {
  std::string_view key;
  text::Bilingual label;
  text::Bilingual description;
  std::vector<std::string_view> keywords;
};

// The table is built on the first call and shared by every later call. Keywords match as plain
// substrings, so short ones such as "api" or "fun" also hit inside longer words.
const std::array<TopicProfile, 7>& profiles() {
  static const std::array<TopicProfile, 7> table = {{
      {"work",
       {"Kerja & Produktivitas", "Work & Productivity"},
       {"user sering membahas eksekusi kerja, prioritas, dan target harian",
        "user often discusses execution, priorities, and daily targets"},
       {"kerja", "kerjaan", "project", "proyek", "deadline", "meeting", "task", "prioritas", "produktif",
        "productivity", "kantor", "bisnis", "client"}},
      {"emotion",
       {"Curhat & Emosi", "Emotional Sharing"},
       {"user sering curhat, butuh empati, dan validasi emosi",
        "user often vents and seeks empathy and emotional validation"},
       {"curhat", "sedih", "cemas", "khawatir", "capek", "lelah", "burnout", "marah", "kesal", "kecewa", "anxious",
        "stressed", "stress", "upset", "lonely", "i feel", "aku merasa"}},
      {"coding",
       {"Coding & Teknis", "Coding & Technical"},
       {"user sering bahas coding, debugging, API, dan implementasi teknis",
        "user frequently asks about coding, debugging, APIs, and technical implementation"},
       {"kode", "coding", "debug", "bug", "error", "api", "server", "deploy", "database", "frontend", "backend", "rust",
        "typescript", "javascript", "sql"}},
      {"learning",
       {"Belajar", "Learning"},
       {"user sering bertanya untuk belajar, memahami materi, dan minta rangkuman",
        "user often asks for learning help, concept understanding, and summaries"},
       {"belajar", "materi", "ujian", "kelas", "study", "learn", "exam", "course", "pelajaran", "ringkas", "rangkum",
        "summary"}},
      {"planning",
       {"Planning & Jadwal", "Planning & Scheduling"},
       {"user sering meminta rencana, jadwal, reminder, dan langkah terstruktur",
        "user often requests plans, schedules, reminders, and structured steps"},
       {"jadwal", "schedule", "calendar", "kalender", "catatan", "note", "to do", "todo", "plan", "rencana", "ingatkan",
        "reminder"}},
      {"creative",
       {"Kreatif & Ide", "Creative & Ideas"},
       {"user suka eksplor ide, konten, branding, dan arahan kreatif",
        "user likes exploring ideas, content, branding, and creative direction"},
       {"konten", "content", "desain", "design", "copywriting", "caption", "brand", "storytelling", "naskah", "ide",
        "creative", "kreatif"}},
      {"fun",
       {"Hiburan & Playful", "Fun & Playful"},
       {"user suka interaksi lucu, hiburan, nyanyi, dance, atau jokes",
        "user enjoys playful interactions, entertainment, songs, dance, or jokes"},
       {"hibur", "joke", "jokes", "nyanyi", "dance", "tarian", "lagu", "spotify", "music", "game", "bosan", "seru",
        "fun", "play"}},
  }};
  return table;
}

// Adds in 64 bits and then clamps to the uint32 maximum, so a score stops growing instead of
// wrapping around. b is at most 3 times a uint32 weight, which still fits in 64 bits.
uint32_t saturating_add(uint32_t a, uint64_t b) {
  const uint64_t sum = static_cast<uint64_t>(a) + b;
  return sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(sum);
}

}  // namespace

// Each keyword counts once per text, however often it appears. Example: with weight 3, "debug the
// api server" hits debug, bug, api and server under coding. Those 4 hits are capped to 3, which
// adds 9; the same text as a memory adds 6.
void detect_recurring_topic_scores(TopicScores& scores, std::string_view text_in, uint32_t weight) {
  const std::string lowered = text::to_lower(text_in);
  const auto& table = profiles();
  for (std::size_t i = 0; i < table.size(); ++i) {
    uint32_t hits = 0;
    for (const std::string_view keyword : table[i].keywords) {
      if (lowered.find(keyword) != std::string::npos) ++hits;
    }
    if (hits != 0) scores[i] = saturating_add(scores[i], static_cast<uint64_t>(std::min<uint32_t>(hits, 3)) * weight);
  }
}

std::string recurring_topic_hint(const std::vector<models::ChatMessage>& history,
                                 const std::vector<std::string>& memories, std::string_view user_about,
                                 std::string_view language) {
  TopicScores scores{};
  std::size_t user_messages = 0;
  // Walks the history newest first and stops after 80 user messages. Messages with other roles are
  // skipped and do not count toward that limit.
  for (auto it = history.rbegin(); it != history.rend() && user_messages < 80; ++it) {
    if (it->role != "user") continue;
    detect_recurring_topic_scores(scores, it->content, 3);
    ++user_messages;
  }
  // Only the first 24 memories are read, in the order they are given.
  for (std::size_t i = 0; i < memories.size() && i < 24; ++i) detect_recurring_topic_scores(scores, memories[i], 2);
  if (!text::is_blank(user_about)) detect_recurring_topic_scores(scores, user_about, 1);

  const auto& table = profiles();
  std::vector<std::size_t> qualified;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // With a threshold of 3, one keyword in a single user message is enough. A lone memory hit (2)
    // needs support from elsewhere, such as the self-description's 1.
    if (scores[i] >= 3) qualified.push_back(i);
  }
  // Highest score comes first, and ties go to the alphabetically smaller key, so the order is
  // deterministic. Example: coding 9 and work 9 puts coding before work.
  std::stable_sort(qualified.begin(), qualified.end(), [&](std::size_t a, std::size_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    return table[a].key < table[b].key;
  });

  const bool english = language == "en";
  static constexpr text::Bilingual kNoTheme = {
      "Belum ada tema dominan yang kuat. Tetap eksplor minat user secara natural.",
      "No strong recurring theme yet. Keep exploring user interests and update naturally."};
  static constexpr text::Bilingual kUseThemes = {
      ". Gunakan tema ini untuk membuat follow-up dan ajakan proaktif yang relevan serta bervariasi.",
      ". Use these themes to create varied, relevant follow-up questions and proactive invites."};
  // When no theme qualifies, only the no-theme sentence is returned.
  if (qualified.empty()) return std::string(kNoTheme.in(english));
  std::string items;
  // Each item reads "Label [score]: description", and items are joined with " | ". The closing
  // text begins with ". " so that it ends the last description.
  for (std::size_t n = 0; n < qualified.size() && n < 3; ++n) {
    const TopicProfile& p = table[qualified[n]];
    if (n != 0) items += " | ";
    items += p.label.in(english);
    items += " [" + std::to_string(scores[qualified[n]]) + "]: ";
    items += p.description.in(english);
  }
  return items + std::string(kUseThemes.in(english));
}

}  // namespace ai
