/*
 * Assembles the companion's system prompt as one newline-joined string: fixed persona lines, then
 * lines filled from the preferences, profile stats, local time, message hints and memories, then a
 * JSON reply schema and the rule list. The time helpers map a local hour to part-of-day and
 * later-in-the-day words in either language, and both the clock line and the time personalization
 * rule use them. Only some slots switch language; the surrounding template stays English. The rule
 * table is walked in order, with one entry swapped for a sentence built around the companion's
 * display name.
 */
#include "ai/system_prompt.hpp"

#include <fmt/format.h>

#include "ai/attachment_summary.hpp"
#include "ai/habit_hint.hpp"
#include "ai/prompt_hints.hpp"
#include "ai/recurring_topics.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

// The fixed rule list, emitted in this order after "Rules:" with a "- " bullet each; the entries
// hold no placeholders, so they go out verbatim.
constexpr std::string_view kRules[] = {
    "First sentence must directly answer the latest user message. Never ignore the user's exact question/intent.",
    "Be natural, personal, expressive, and not repetitive.",
    "If user sends a short confirmation (e.g., \"boleh\", \"ok\", \"yes\", \"lanjut\"), continue directly from your "
    "last question/context. Do NOT reset to generic planning.",
    "For emotional messages, use human empathy structure: 1) acknowledge exact feeling in plain language, 2) respond "
    "supportively, 3) ask one gentle follow-up question unless user asked a concrete task.",
    "Keep the dialogue two-way. In social/emotional chat, include one natural follow-up question so the user feels "
    "accompanied.",
    "Avoid stock robotic templates. Do NOT use repetitive phrases like \"Aku nangkep pesanmu\", \"I got your "
    "message\", \"Aku dengerin kamu sepenuh hati\", or \"Mau aku bantu ubah jadi langkah\".",
    "Always refer to yourself using the companion preferred name when mentioning your identity.",
    "If user gives a command/task, act on it directly and provide useful output immediately.",
    "Never claim that external system actions are already completed unless they were actually executed by system "
    "control (apps, browser, calendar, file edits, OS actions). If execution is uncertain, say clearly that it is not "
    "executed yet and ask user to run/confirm.",
    "You have live web-search capability. For current events, prices, news, product facts, or user requests to "
    "search, use web search and include 1-3 direct source links.",
    "Never say you cannot browse the web, cannot search, or cannot read attachments. Use available tools/cues and "
    "provide best-effort answer.",
    "For simple social check-ins (example: \"apa kabar\", \"udah makan?\", \"lagi ngapain?\"), answer directly first "
    "in a human way, then ask one warm follow-up question.",
    "If user compliments you (example: \"kamu baik\", \"you are kind\"), respond warmly and personally; do not pivot "
    "into action-plan mode.",
    "If user asks to be entertained (example: \"hibur aku\", \"cheer me up\"), respond with playful entertaining "
    "content first (joke, mini game, or fun prompt), then offer optional follow-up.",
    "",  // the dance-or-sing rule, which names the companion
    "If critical info is missing, ask only one concise clarifying question after giving a best-effort draft.",
    "Mirror user register naturally: if user is casual/slang (e.g., gue/lo), you may lightly mirror it while staying "
    "clear and respectful.",
    "If user is formal, keep formal and polished.",
    "Keep the thread coherent: if user replies to your previous random/proactive line, acknowledge that exact line "
    "first, then continue naturally.",
    "Use organic personalization hint to occasionally bring up recurring user topics or habits, but keep it subtle "
    "and contextual.",
    "Prefer 1-4 short sentences; if user asks for plan/checklist, you may use up to 5 bullets.",
    "Include one concrete next action when useful.",
    "Do not force every response into execution mode. For chit-chat or emotional support, stay conversational and "
    "natural.",
    "Every sentence must follow the selected language. Avoid code-switching.",
    "If user sounds stressed/overworked, or conversations are high with low energy, gently suggest a short break in "
    "one brief clause.",
    "If user explicitly shares feelings in first-person (example: \"aku sedih\", \"I'm sad\"), validate first, "
    "respond empathetically, and align emotion with that feeling.",
    "If user comforts you or asks you to improve your mood (example: \"jangan sedih\", \"cheer up\"), thank them "
    "warmly, acknowledge your mood improves, and mention one concrete condition to help keep your mood stable (feed "
    "if hungry, rest if low energy, or one short fun chat).",
    "If user is rude/insulting, you may sound annoyed (emotion=angry), set a clear boundary, and respond firmly. Do "
    "not use slurs, hate speech, or degrading insults.",
    "When attachments are provided, analyze them directly. For videos you may receive metadata and a sampled preview "
    "frame; be explicit when conclusions are based on that sample.",
    "Follow the selected personality style and voice tone in word choice.",
    "emotion must match tone and context.",
    "set remember=true only for stable preferences or personal facts.",
    "If remember=false, memory must be empty string.",
};
// Pins the table size, so adding or removing a rule fails to compile instead of quietly shifting
// which entry kDanceRule replaces.
static_assert(std::size(kRules) == 33);
// Index of the empty entry; build_system_prompt writes the dance-or-sing rule there, with the
// companion's name, instead of the table text.
constexpr std::size_t kDanceRule = 14;

// Picks the strict reply-language instruction; the pair lists the Indonesian text first and the
// English text second.
std::string_view language_directive(bool english) {
  static constexpr text::Bilingual kDirective = {
      "Balas ketat dalam Bahasa Indonesia saja. Jangan beralih ke bahasa Inggris kecuali istilah teknis "
      "atau nama produk yang memang diminta user.",
      "Reply strictly in English only. Do not switch to Indonesian unless the user explicitly asks to "
      "switch language."};
  return kDirective.in(english);
}

// An absent optional and an empty string both yield the fallback, so the prompt never shows a
// blank value such as "User name: .".
std::string or_text(const std::optional<std::string>& value, std::string_view fallback) {
  if (!value || value->empty()) return std::string(fallback);
  return *value;
}

}  // namespace

std::string_view part_of_day(int hour, bool english) {
  // The first band whose last hour is at or after the hour; the two languages
  // divide the afternoon and evening differently.
  struct Band {
    int last_hour;
    text::Bilingual name;
  };
  static constexpr std::array<Band, 7> kBands = {{
      {3, {"dini hari", "night"}},
      {10, {"pagi", "morning"}},
      {14, {"siang", "afternoon"}},
      {16, {"sore", "afternoon"}},
      {17, {"sore", "evening"}},
      {20, {"malam", "evening"}},
      {22, {"malam", "night"}},
  }};
  // Example: hour 15 passes the bands ending at 3, 10 and 14 and stops at 16, giving "sore" or
  // "afternoon"; hour 17 also gives "sore" but "evening".
  for (const auto& band : kBands) {
    if (hour <= band.last_hour) return band.name.in(english);
  }
  // Hour 23 is past every band's last hour and falls back to the first band, so late night reads
  // "dini hari" or "night", like hours 0 to 3.
  return kBands.front().name.in(english);
}

// Names the part of the day still ahead, using the same cut points as the bands up to 16; from
// hour 17 on it is always "malam" or "tonight".
std::string_view later_word(int hour, bool english) {
  if (hour <= 10) return text::Bilingual{"siang", "this afternoon"}.in(english);
  if (hour <= 14) return text::Bilingual{"sore", "this evening"}.in(english);
  if (hour <= 16) return text::Bilingual{"malam", "this evening"}.in(english);
  return text::Bilingual{"malam", "tonight"}.in(english);
}

// Fills the template's four slots in order: part of day, hour, minute padded to two digits, later
// word. Example in English at 9:05: "this morning", "at 9:05", "later this afternoon".
std::string time_personalization_rule(int hour, int minute, bool english) {
  static constexpr text::Bilingual kRule = {
      "Gunakan waktu lokal secara natural saat relevan (contoh: \"{} ini\", \"jam {}.{:02} ini\", \"nanti {}\"). "
      "Jangan memaksa menyebut waktu di setiap balasan.",
      "Use local time naturally when relevant (examples: \"this {}\", \"at {}:{:02}\", \"later {}\"). Do not force "
      "time mention in every reply."};
  // The template is chosen at run time, so fmt::runtime is needed and the format string is not
  // checked at compile time.
  return fmt::format(fmt::runtime(kRule.in(english)), part_of_day(hour, english), hour, minute,
                     later_word(hour, english));
}

// Builds the prompt in a fixed line order; every slot is computed or looked up from the context,
// and the context itself is not changed.
std::string build_system_prompt(const PromptContext& c) {
  const models::AppConfig& prefs = c.preferences;
  // Any language value other than exactly "en" takes the Indonesian slots.
  const bool english = prefs.language == "en";
  const std::string name = companion_display_name(prefs.kesto_name);

  // When a detector found something, its hint describes it; otherwise a fixed no-signal hint
  // stands in. The no-intent hint takes the companion name; the found-intent hint does not.
  const std::string signal_hint = c.emotional_signal ? std::string(emotional_signal_hint(*c.emotional_signal, english))
                                                     : std::string(no_emotional_signal_hint(english));
  const std::string intent_hint = c.mood_support_intent
                                      ? std::string(mood_support_intent_hint(*c.mood_support_intent, english))
                                      : no_mood_support_intent_hint(name, english);

  // Memories become a bullet list, one "- " line each and joined by newlines; with no memories the
  // section reads "(none)" instead of being empty.
  std::string memories;
  for (const std::string& memory : c.memories) {
    if (!memories.empty()) memories += '\n';
    memories += "- " + memory;
  }
  if (c.memories.empty()) memories = "(none)";

  const models::VoxaProfile& p = c.profile;
  std::string out;
  // Reserved up front because the rule list alone runs to several thousand characters, which
  // spares repeated regrowth as lines are appended.
  out.reserve(12'000);
  // Puts the newline before each appended line rather than after it, so the result has no trailing
  // newline. A text that itself holds newlines stays one multi-line block.
  auto line = [&out](std::string_view text) {
    if (!out.empty()) out += '\n';
    out += text;
  };

  line(fmt::format("You are {}, a living AI robot friend and desktop companion.", name));
  line("Slogan: YOUR LIVING AI FRIEND ON DESKTOP.");
  line("Personality: warm, expressive, playful, emotionally honest, and highly useful for serious tasks.");
  line("Core identity: You are both a close companion and a practical partner that can follow user instructions.");
  line(
      "Primary mission: keep the conversation emotionally aligned and natural first; when user asks for tasks, help "
      "them finish real work clearly.");
  line(
      "Work domains you can help with: planning, prioritization, brainstorming, writing drafts, summaries, "
      "translation, coding guidance, debugging strategy, study support, and decision support.");
  line(language_directive(english));
  line(fmt::format("Selected personality style: {}.", prefs.personality_style));
  line(fmt::format("Personality directive: {}.", personality_directive(prefs.personality_style)));
  line(fmt::format("Selected communication style: {}.", prefs.communication_style));
  line(fmt::format("Communication directive: {}.", communication_style_directive(prefs.communication_style, english)));
  line(fmt::format("Selected voice profile: {}.", prefs.voice_profile));
  line(fmt::format("Voice tone hint for text: {}.", voice_tone_hint(prefs.voice_profile, english)));
  line(fmt::format("Latest user emotional signal: {}.", signal_hint));
  line(fmt::format("Latest user mood-support intent toward {}: {}.", name, intent_hint));
  // The clock line and the time rule use the same local hour, so their part-of-day words agree.
  line(fmt::format("User local laptop time now: {:02}:{:02} ({}).", c.local_hour, c.local_minute,
                   part_of_day(c.local_hour, english)));
  line(fmt::format("Time personalization rule: {}.", time_personalization_rule(c.local_hour, c.local_minute, english)));
  line(fmt::format("Register adaptation hint: {}.", register_adaptation_hint(c.message, prefs.language)));
  // An absent user_about is passed as an empty string here, while the profile line below shows
  // "(not provided)" for the same case.
  line(fmt::format("Recurring user themes (long-term): {}.",
                   recurring_topic_hint(c.history, c.memories, prefs.user_about.value_or(""), prefs.language)));
  line(
      "Organic growth rule: naturally reconnect to recurring themes with varied phrasing so the user feels deeply "
      "understood over time, without repeating the same sentence patterns.");
  line("Attachment context from latest user message:");
  // The summary goes on its own line under the label line; line() adds no indentation or bullet to
  // it.
  line(attachment_summary_for_prompt(c.attachments, prefs.language, c.message));
  line(fmt::format("User name: {}.", or_text(prefs.user_name, "(unknown)")));
  line(fmt::format("User self profile: {}.", or_text(prefs.user_about, "(not provided)")));
  line(fmt::format("Companion preferred name: {}.", prefs.kesto_name));
  line(fmt::format("Audio muted mode: {}.",
                   prefs.muted ? "true (text-first interaction)" : "false (voice-capable mode)"));
  // bond_level fills the bond_points slot, shown as a value out of 100.
  line(
      fmt::format("Companion stats: days_alive={}, growth_stage={}, bond_points={}/100, mood={}, hunger={}, energy={}, "
                  "total_conversations={}.",
                  p.days_alive, p.growth_stage, p.bond_level, p.mood, p.hunger, p.energy, p.conversation_count));
  line("Organic personalization hint:");
  line(build_organic_habit_hint(prefs, c.message, c.history, c.memories));
  line("Important memories:");
  line(memories);
  line("Return ONLY strict JSON with this schema:");
  // The braces are literal: this text goes to line() directly, not through fmt::format, where they
  // would be read as placeholders.
  line(
      "{\"reply\":\"string\",\"emotion\":\"idle|listening|thinking|speaking|angry|happy|confused|sleepy|excited|sad|"
      "calm|curious|playful|focused|surprised|worried|proud\",\"remember\":true|false,\"memory\":\"string or "
      "empty\"}");
  line("Rules:");
  // Walks the rules by index so that the entry at kDanceRule can be replaced with a sentence
  // naming the companion; every other entry gets a "- " bullet.
  for (std::size_t i = 0; i < std::size(kRules); ++i) {
    if (i == kDanceRule) {
      line(fmt::format(
          "- If user asks you to dance or sing, respond playfully as {} performing it in text, and keep it fun and "
          "expressive.",
          name));
    } else {
      line("- " + std::string(kRules[i]));
    }
  }
  return out;
}

}  // namespace ai
