/*
 * Chooses how a reply is voiced for each voice profile. Each row of `kGoogleVoices` holds, for one
 * profile, an Indonesian and an English Google voice with name, gender, rate and pitch; its last
 * row serves every unlisted profile. `map_google_voice_profile` picks a row and one of its two
 * halves, then lets the override setting replace only the voice name. `map_openai_voice_profile`
 * maps profiles to fixed OpenAI voice names unless a single voice is configured.
 * `tts_style_instructions` appends the profile's sentence from `kStyleSentences`, whose last row
 * is likewise the fallback, to a base paragraph chosen by language.
 */
#include "abilities/speech_voices.hpp"

#include <array>
#include <cstddef>

#include "text/text.hpp"

namespace abilities {

namespace {

using namespace std::string_view_literals;

// One Google voice, with the speaking rate and pitch that go with it.
struct VoiceRow {
  std::string_view name;
  std::string_view gender;
  float rate;
  float pitch;
};

struct ProfileVoices {
  std::string_view profile;  // empty: every other profile
  VoiceRow id;
  VoiceRow en;
};

// The first five rows are matched by exact profile name. The empty-profile row must stay last,
// because profile_row returns back() as the default.
constexpr std::array<ProfileVoices, 6> kGoogleVoices = {{
    {"robot_f1", {"id-ID-Wavenet-A", "FEMALE", 1.01f, 3.0f}, {"en-US-Wavenet-F", "FEMALE", 1.01f, 2.8f}},
    {"robot_f2", {"id-ID-Wavenet-D", "FEMALE", 0.99f, 2.4f}, {"en-US-Wavenet-C", "FEMALE", 0.99f, 2.2f}},
    {"robot_m1", {"id-ID-Wavenet-B", "MALE", 0.98f, 1.6f}, {"en-US-Wavenet-J", "MALE", 0.98f, 1.4f}},
    {"robot_m2", {"id-ID-Wavenet-C", "MALE", 1.0f, 2.0f}, {"en-US-Wavenet-I", "MALE", 1.0f, 1.8f}},
    {"robot_x1", {"id-ID-Wavenet-A", "FEMALE", 1.0f, 2.6f}, {"en-US-Wavenet-H", "FEMALE", 1.0f, 2.4f}},
    {"", {"id-ID-Wavenet-A", "FEMALE", 1.0f, 2.2f}, {"en-US-Wavenet-H", "FEMALE", 1.0f, 2.1f}},
}};

// The loop stops before the last row, which is returned for any profile that the first five rows
// do not name.
const ProfileVoices& profile_row(std::string_view voice_profile) {
  for (std::size_t i = 0; i + 1 < kGoogleVoices.size(); ++i) {
    if (kGoogleVoices[i].profile == voice_profile) return kGoogleVoices[i];
  }
  return kGoogleVoices.back();
}

// Folds only ASCII capitals; every other byte, UTF-8 bytes included, must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The override name, if the setting names one for this language and profile:
// "all:NAME" / "global:NAME" for everything, or a list of "key=NAME" entries
// separated by ',' or ';' whose first entry with a matching key wins.
std::optional<std::string> override_voice_name(std::string_view language, std::string_view voice_profile,
                                               const std::optional<std::string>& setting) {
  if (!setting) return std::nullopt;
  const std::string_view t = text::trim(*setting);
  if (t.empty()) return std::nullopt;
  // A prefix with nothing after it, as in "all:", gives no override; the setting is then read as a
  // list instead.
  for (const std::string_view prefix : {"all:"sv, "global:"sv}) {
    if (!t.starts_with(prefix)) continue;
    const std::string_view rest = text::trim(t.substr(prefix.size()));
    if (!rest.empty()) return std::string(rest);
    break;
  }
  // A bare name without '=', ',' or ';' is ignored, so "en-US-Wavenet-D" on its own gives no
  // override.
  if (t.find_first_of("=,;") == std::string_view::npos) return std::nullopt;

  // Keys such as "en.robot_f1" address one language and profile together.
  const std::string combined = std::string(language) + "." + std::string(voice_profile);
  std::size_t from = 0;
  // Segments are tried in the order written, and the first usable one wins whatever kind of key it
  // uses: with language "en" and profile "robot_f1", "en=A;robot_f1=B" gives A.
  while (from <= t.size()) {
    std::size_t end = t.find_first_of(",;", from);
    if (end == std::string_view::npos) end = t.size();
    const std::string_view segment = text::trim(t.substr(from, end - from));
    from = end + 1;
    if (segment.empty()) continue;
    const std::size_t eq = segment.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = text::trim(segment.substr(0, eq));
    const std::string_view value = text::trim(segment.substr(eq + 1));
    // Entries with no '=' or an empty value are skipped rather than ending the search.
    if (value.empty()) continue;
    for (const std::string_view wanted : {"global"sv, "all"sv, std::string_view(combined), voice_profile, language}) {
      if (ascii_iequals(key, wanted)) return std::string(value);
    }
  }
  return std::nullopt;
}

constexpr std::string_view kBaseEn =
    "Speak like a close friend in real conversation: natural pace, warm tone, human rhythm, and clear "
    "articulation. MANDATORY: use a natural English accent and keep pronunciation fully English. Do not switch to "
    "Indonesian accent. Do not read meta instructions or technical phrases. NEVER read URLs, code snippets, "
    "terminal commands, file paths, JSON, IDs/tokens, or symbol-heavy strings. If content is mostly technical, say "
    "briefly: \"I sent the technical details in chat.\" MANDATORY: child-like cute robot voice (roughly 8-12 years "
    "old), light bright pitch, playful and sweet, never deep or mature.";

constexpr std::string_view kBaseId =
    "Bacakan seperti percakapan teman dekat: natural, hangat, santai, ritme manusia, dan artikulasi jelas. WAJIB "
    "gunakan aksen Bahasa Indonesia netral dengan vokal a-i-u-e-o yang jelas. Jangan pakai aksen Inggris. Jangan "
    "membaca instruksi meta atau kalimat teknis. JANGAN baca URL, potongan kode, command terminal, path file, JSON, "
    "token/ID, atau string penuh simbol. Jika konten dominan teknis, ucapkan ringkas: \"Detail teknisnya aku kirim "
    "di chat ya.\" WAJIB terdengar seperti robot anak kecil yang imut (sekitar usia 8-12): tone ringan, pitch "
    "tinggi, playful, manis, gembira, dan tidak terdengar dewasa.";

struct StyleSentences {
  std::string_view profile;  // empty: every other profile
  std::string_view id;
  std::string_view en;
  std::string_view other;
};

constexpr std::array<StyleSentences, 6> kStyleSentences = {{
    {"robot_f1",
     " Nada robot anak perempuan yang imut, gembira, dan manis; tetap natural dengan pelafalan Indonesia jelas.",
     " Keep it like a cute little robot girl voice: cheerful, sweet, playful.", " Use a cute little robot girl tone."},
    {"robot_f2", " Nada robot anak perempuan lembut yang hangat dan calming; tetap natural dengan aksen Indonesia.",
     " Keep it like a soft little robot girl voice: gentle, cozy, sweet.", " Use a soft little robot girl tone."},
    {"robot_m1",
     " Nada robot anak laki-laki hangat yang ramah dan santai; jangan suara bass dewasa; tetap natural dengan aksen "
     "Indonesia.",
     " Keep it like a warm little robot boy voice: friendly, light, and not deep.",
     " Use a warm little robot boy tone, avoid deep bass."},
    {"robot_m2",
     " Nada robot anak laki-laki aktif yang playful dan seru; hindari timbre dewasa; tetap natural dengan aksen "
     "Indonesia.",
     " Keep it like an energetic little robot boy voice: lively, playful, and bright.",
     " Use an energetic little robot boy tone, bright not mature."},
    {"robot_x1",
     " Nada robot netral gaya anak kecil yang kecil, lucu, dan menyenangkan; tetap natural dengan pelafalan "
     "Indonesia.",
     " Keep it neutral tiny child-like robot: bubbly and adorable.", " Use a tiny child-like neutral robot tone."},
    {"", " Nada robot anak kecil yang imut, jelas, ramah, dan natural dengan aksen Indonesia.",
     " Keep it playful child-like robot: clear, bright, and naturally conversational.",
     " Use a playful child-like robot tone."},
}};

}  // namespace

GoogleVoiceSelection map_google_voice_profile(std::string_view language, std::string_view voice_profile,
                                              const std::optional<std::string>& override_name) {
  // Only exactly "en" chooses the English half and "en-US". Every other language, unknown ones
  // included, gets the Indonesian voice and "id-ID".
  const bool english = language == "en";
  const ProfileVoices& row = profile_row(voice_profile);
  const VoiceRow& voice = english ? row.en : row.id;
  GoogleVoiceSelection selection{std::string(english ? "en-US" : "id-ID"), std::string(voice.name),
                                 std::string(voice.gender), voice.rate, voice.pitch};
  // The override replaces the name only. The language code, gender, rate and pitch stay those of
  // the row, even when the named voice belongs to another language.
  if (auto name = override_voice_name(language, voice_profile, override_name)) selection.name = std::move(*name);
  return selection;
}

std::string map_openai_voice_profile(std::string_view voice_profile, const std::optional<std::string>& tts_voice) {
  if (tts_voice) return *tts_voice;
  // A configured voice wins for every profile. Otherwise robot_f1 and robot_f2 share one voice,
  // robot_m1 has its own, and every other profile, robot_m2 and robot_x1 included, falls back to
  // alloy.
  if (voice_profile == "robot_f1" || voice_profile == "robot_f2") return "shimmer";
  if (voice_profile == "robot_m1") return "echo";
  return "alloy";
}

std::string tts_style_instructions(std::string_view language, std::string_view voice_profile) {
  // Starts at the fallback row. The loop has no break, so a later matching row would replace an
  // earlier one; the five named profiles are distinct, so at most one matches.
  const StyleSentences* row = &kStyleSentences.back();
  for (std::size_t i = 0; i + 1 < kStyleSentences.size(); ++i) {
    if (kStyleSentences[i].profile == voice_profile) row = &kStyleSentences[i];
  }
  // Every style sentence begins with a blank, so it follows the base paragraph's closing full stop
  // without extra spacing. "id" gets the Indonesian paragraph and sentence, and "en" the English
  // ones. Any other language gets the English paragraph with the shorter generic sentence.
  std::string out(language == "id" ? kBaseId : kBaseEn);
  out += language == "id" ? row->id : language == "en" ? row->en : row->other;
  return out;
}

}  // namespace abilities
