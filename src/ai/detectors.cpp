/*
 * Classifies the user's latest message with keyword tables and plain substring tests. The two
 * grouped detectors lower-case the text once, then walk their groups in table order and return the
 * label of the first group holding any of its phrases, so an earlier group wins when phrases from
 * several groups appear. The yes/no detectors each lower-case the text and test one inline list.
 * contains_any does the raw scan for all of them and never changes case itself.
 */
#include "ai/detectors.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <vector>

#include "text/text.hpp"

namespace ai {

namespace {

// A label and the phrases that produce it. The position of a group in its table is its precedence.
struct Group {
  std::string_view result;
  std::vector<std::string_view> phrases;
};

// Groups are tried top to bottom, so "i'm sad and i'm worried" gives "sad". Phrases match anywhere
// in the text, so "aku capek banget" hits "aku capek".
const std::array<Group, 6> kEmotionalSignals = {{
    {"sad", {"aku sedih",      "aku lagi sedih", "aku sedang sedih", "gue sedih", "gue lagi sedih", "gw lagi sedih",
             "gua lagi sedih", "sedih banget",   "aku down",         "gue down",  "gw down",        "aku kecewa",
             "aku galau",      "aku kesepian",   "i am sad",         "i'm sad",   "i feel sad",     "i feel down",
             "i'm down",       "i am lonely",    "i feel lonely"}},
    {"worried",
     {"aku cemas", "aku khawatir", "aku takut", "gue cemas", "gue khawatir", "gw khawatir", "gue takut", "gw takut",
      "aku panik", "aku overthinking", "i am anxious", "i'm anxious", "i feel anxious", "i am worried", "i'm worried",
      "i'm scared", "i am scared"}},
    {"angry",
     {"aku marah", "aku kesal", "aku jengkel", "aku kesel", "gue marah", "gue kesal", "gue kesel", "gw kesel",
      "gue jengkel", "aku emosi", "i am angry", "i'm angry", "i am upset", "i'm upset", "i am mad", "i'm mad"}},
    {"happy",
     {"aku senang", "aku bahagia", "aku happy", "gue seneng", "gue bahagia", "aku bersyukur", "i am happy", "i'm happy",
      "i feel happy", "i feel grateful"}},
    {"excited",
     {"aku semangat", "aku antusias", "aku excited", "gue semangat", "gw semangat", "gue excited", "i am excited",
      "i'm excited", "i feel excited", "i feel pumped"}},
    {"sleepy",
     {"aku capek", "aku lelah", "aku ngantuk", "aku burnout", "gue capek", "gw capek", "gue lelah", "gue ngantuk",
      "i am tired", "i'm tired", "i feel exhausted", "i am sleepy", "i'm sleepy", "i feel burnout"}},
}};

// "general" comes last, so "jangan sedih, semangat ya" is labelled "sad". Short phrases such as
// "smile" also match inside longer words like "smiley".
const std::array<Group, 4> kMoodSupport = {{
    {"sad",
     {"jangan sedih", "jgn sedih", "ga usah sedih", "gak usah sedih", "don't be sad", "dont be sad", "cheer up"}},
    {"angry",
     {"jangan marah", "jangan kesal", "jangan ngambek", "don't be angry", "dont be angry", "don't be upset",
      "calm down"}},
    {"worried",
     {"jangan khawatir", "jangan cemas", "tenang ya", "tenang dong", "don't worry", "dont worry", "it's okay",
      "its okay"}},
    {"general",
     {"ayo semangat", "semangat dong", "ayo happy", "ayo senyum", "semangat ya", "semangat ya tavizo",
      "semangat tavizo", "kamu pasti bisa", "kamu bisa kok", "yang kuat ya", "jangan capek", "jangan lelah", "be happy",
      "smile", "you got this", "stay strong", "you can do it", "i support you", "i'm here for you"}},
}};

// Returns nullopt when no group matches, which includes empty text.
std::optional<std::string> first_group(std::string_view text, std::span<const Group> groups) {
  const std::string lowered = text::to_lower(text);
  for (const auto& group : groups) {
    if (contains_any(lowered, group.phrases)) return std::string(group.result);
  }
  return std::nullopt;
}

}  // namespace

// Stops at the first phrase found. An empty phrase list gives false.
bool contains_any(std::string_view haystack, std::span<const std::string_view> phrases) {
  for (std::string_view phrase : phrases) {
    if (haystack.find(phrase) != std::string_view::npos) return true;
  }
  return false;
}

std::optional<std::string> detect_user_emotional_signal(std::string_view text) {
  return first_group(text, kEmotionalSignals);
}

std::optional<std::string> detect_mood_support_intent(std::string_view text) {
  return first_group(text, kMoodSupport);
}

// Single-word phrases such as "stuck" or "overthinking" match even when they sit inside a longer
// sentence about something else.
bool detect_venting_intent(std::string_view text) {
  return contains_any(text::to_lower(text),
                      {"aku curhat", "mau curhat", "lagi berat", "lagi bingung", "kepikiran terus", "overthinking",
                       "stuck", "overwhelmed", "can i vent", "i need to vent"});
}

bool detect_affection_intent(std::string_view text) {
  return contains_any(
      text::to_lower(text),
      {"kamu baik", "baik banget", "baik sekali", "kamu hebat", "kamu keren", "aku bangga sama kamu", "proud of you",
       "kamu lucu", "kamu imut", "aku sayang", "love you", "you are kind", "you are sweet", "you are nice"});
}

bool detect_entertainment_intent(std::string_view text) {
  return contains_any(text::to_lower(text), {"hibur aku", "temenin aku", "aku bosan", "bikin aku ketawa", "seru-seruan",
                                             "cheer me up", "entertain me", "i'm bored", "make me laugh"});
}

// The 18-character cap is applied to the trimmed text before lower-casing. "oke lanjut" (10
// characters) passes, but a long sentence that holds "ya" does not. The words are substrings too,
// so "saya" passes through its "ya".
bool is_short_confirmation(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty() || text::char_count(trimmed) > 18) return false;
  return contains_any(text::to_lower(trimmed), {"ya", "iya", "yap", "boleh", "ok", "oke", "lanjut", "gas", "sip",
                                                "setuju", "yes", "yep", "sure", "okey", "let's go"});
}

// Of the labels detect_mood_support_intent can return, only "worried" gives "calm". "sad", "angry"
// and "general" all give "happy".
std::string mood_support_target_emotion(std::string_view intent) {
  return (intent == "sleepy" || intent == "worried") ? "calm" : "happy";
}

}  // namespace ai
