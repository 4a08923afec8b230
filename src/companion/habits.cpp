/*
 * Detects conversation habits in a message by lower-casing it and checking for plain substrings
 * from fixed keyword lists. habit_topics and habit_styles build their tables once as
 * function-local statics, so the string_views returned by the detect functions point into static
 * entries that last for the whole program. Each entry pairs its keywords with an Indonesian and an
 * English memory sentence; style entries also carry two numbers. Results follow table order and
 * hold each key at most once.
 */
#include "companion/habits.hpp"

#include <algorithm>
#include <string>

#include "text/text.hpp"

namespace companion {

const std::vector<HabitTopic>& habit_topics() {
  // Topic order here is the order in which detect_habit_topic_keys reports matches.
  static const std::vector<HabitTopic> topics = {
      {"work",
       {"kerja", "kerjaan", "project", "proyek", "deadline", "client", "task", "prioritas", "productivity", "produktif",
        "meeting", "kantor", "bisnis"},
       {"Kebiasaan user: sering membahas kerja, prioritas, dan eksekusi.",
        "User habit: frequently discusses work priorities and execution."}},
      {"emotion",
       {"curhat", "sedih", "cemas", "khawatir", "capek", "lelah", "burnout", "marah", "kesal", "kecewa", "sendiri",
        "lonely", "anxious", "stressed", "stress", "upset"},
       {"Kebiasaan user: sering curhat emosional dan obrolan reflektif.",
        "User habit: often uses emotional sharing and reflective conversations."}},
      {"coding",
       {"kode", "coding", "bug", "debug", "error", "server", "api", "deploy", "database", "frontend", "backend", "rust",
        "typescript", "javascript", "sql"},
       {"Kebiasaan user: sering bertanya tentang coding, debug, dan implementasi teknis.",
        "User habit: frequently asks about coding, debugging, and technical implementation."}},
      {"learning",
       {"belajar", "materi", "ujian", "kelas", "study", "learn", "exam", "course", "pelajaran", "ringkas", "rangkum",
        "summary"},
       {"Kebiasaan user: sering membahas belajar, materi, dan pemahaman konsep.",
        "User habit: often discusses learning, study material, and understanding concepts."}},
      {"creative",
       {"konten", "content", "desain", "design", "copywriting", "caption", "brand", "storytelling", "video script",
        "naskah", "ide", "creative", "kreatif"},
       {"Kebiasaan user: sering mengeksplor ide, pembuatan konten, dan arahan kreatif.",
        "User habit: often explores ideas, content creation, and creative direction."}},
      {"planning",
       {"jadwal", "schedule", "calendar", "kalender", "catatan", "note", "to do", "todo", "plan", "rencana", "ingatkan",
        "reminder"},
       {"Kebiasaan user: sering meminta jadwal, perencanaan, pengingat, dan eksekusi terstruktur.",
        "User habit: often asks for schedules, planning, reminders, and structured execution."}},
      {"fun",
       {"hibur", "jokes", "joke", "nyanyi", "dance", "tarian", "lagu", "spotify", "music", "game", "bosan", "seru",
        "fun"},
       {"Kebiasaan user: suka interaksi playful seperti jokes, nyanyi, dance, dan hiburan.",
        "User habit: enjoys playful interaction such as jokes, songs, dance, and entertainment."}},
  };
  return topics;
}

const std::vector<HabitStyle>& habit_styles() {
  // Markers are raw substrings, so short ones also match inside longer words: "lo" matches in
  // "tolong" or "hello". "ga " carries a trailing space, so it matches only when a space follows,
  // never at the end of the message.
  static const std::vector<HabitStyle> styles = {
      {"habit_style_slang",
       {"gue", "gw", "lo", "lu", "bro", "sis", "wkwk", "lol", "gak", "ga ", "nih", "dong", "banget", "sih"},
       0.62,
       0.04,
       {"Kebiasaan gaya user: nyaman dengan nada santai/slang.",
        "User style habit: casual/slang tone is comfortable and welcome."}},
      {"habit_style_action",
       {"tolong", "please", "bantu", "buatkan", "kerjakan", "can you", "could you", "jadikan", "execute", "eksekusi"},
       0.63,
       0.04,
       {"Kebiasaan interaksi user: cenderung suka bantuan yang langsung actionable.",
        "User interaction habit: prefers practical action-oriented help."}},
      {"habit_style_empathy",
       {"aku merasa", "aku lagi", "aku sedih", "aku capek", "aku cemas", "i feel", "i am feeling", "i'm feeling",
        "vent", "curhat"},
       0.64,
       0.05,
       {"Kebiasaan interaksi user: menghargai check-in empatik soal emosi.",
        "User interaction habit: values empathetic emotional check-ins."}},
  };
  return styles;
}

namespace {

// True when any needle occurs anywhere in the haystack; an empty needle list gives false.
bool contains_any(std::string_view haystack, const std::vector<std::string_view>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view needle) { return haystack.find(needle) != std::string_view::npos; });
}

}  // namespace

std::vector<std::string_view> detect_habit_topic_keys(std::string_view input) {
  // All keywords are lower-case, so lower-casing the input once makes the matching
  // case-insensitive.
  const std::string lowered = text::to_lower(input);
  std::vector<std::string_view> found;
  for (const auto& topic : habit_topics()) {
    // Each topic is reported once however many of its keywords match. Example: "Deploy bug di
    // kantor" gives work (kantor), then coding (deploy, bug).
    if (contains_any(lowered, topic.keywords)) found.push_back(topic.key);
  }
  return found;
}

std::vector<std::string_view> detect_habit_style_types(std::string_view input) {
  const std::string lowered = text::to_lower(input);
  std::vector<std::string_view> found;
  for (const auto& style : habit_styles()) {
    // Reports memory_type rather than a topic key. Example: "Tolong bantu, aku capek" gives slang
    // (the "lo" inside "tolong"), action and empathy, in table order.
    if (contains_any(lowered, style.markers)) found.push_back(style.memory_type);
  }
  return found;
}

}  // namespace companion
