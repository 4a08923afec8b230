/*
 * Picks the desktop action a chat message asks for by trying stages in a fixed order: the Spotify
 * gate, the explicit "/control " or "control:" form, a Spotify follow-up judged from recent user
 * turns, a filter that drops questions with no command word, calendar phrases, open verbs, and
 * finally keyword extractors. The first stage that returns an action wins, so this order settles
 * messages that several stages would claim. Phrases are tested on a lower-cased copy. Queries,
 * paths and note text are cut from the text as typed, so their case survives. action_name maps a
 * variant's index to the name of its alternative.
 */
#include "abilities/desktop_recognizer.hpp"

#include <algorithm>

#include "abilities/calendar_phrases.hpp"
#include "abilities/desktop_text.hpp"
#include "abilities/song_query.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

using desktop_text::contains;
using desktop_text::contains_any;
using desktop_text::Lowered;
using desktop_text::Phrases;

// A message enters spotify_gate only with "spotify" or one of these phrases.
constexpr std::string_view kSongPhrases[] = {
    "putar lagu", "puterin lagu", "putarin lagu", "putarkan lagu",  "mainkan lagu", "mainin lagu", "play lagu",
    "play song",  "play music",   "putar musik",  "putar playlist", "judulnya",     "lagunya"};
constexpr std::string_view kNextWords[] = {"next",         "skip",          "skip lagu",  "skipin",
                                           "lagu berikut", "track berikut", "selanjutnya"};
constexpr std::string_view kPreviousWords[] = {"previous",   "prev",       "lagu sebelumnya",
                                               "sebelumnya", "balik lagu", "kembali lagu"};
// Resume words sit here with the pause words because both map to the single play/pause toggle.
constexpr std::string_view kPauseWords[] = {"pause",  "play pause", "play/pause", "berhenti",   "stop dulu",
                                            "resume", "lanjutin",   "lanjutkan",  "lanjut dong"};
// The blank in "play " keeps a word such as "playlist" from counting as a play verb by itself.
constexpr std::string_view kPlayVerbs[] = {"putar",     "puterin",    "putarin",     "putarkan",      "puterkan",
                                           "mainkan",   "mainin",     "playin",      "play ",         "play lagu",
                                           "play song", "play music", "putar musik", "putar playlist"};
constexpr std::string_view kOpenSpotifyPhrases[] = {"buka spotify",    "open spotify",     "launch spotify",
                                                    "nyalain spotify", "nyalakan spotify", "jalankan spotify",
                                                    "bukain spotify"};

// With one of these hints, a message longer than four words can still be taken as a follow-up.
constexpr std::string_view kFollowUpHints[] = {"judulnya", "judul lagu", "lagunya",      "artis",    "artist",
                                               "penyanyi", "yang tadi",  "yang barusan", "lagu itu", "track itu"};
constexpr std::string_view kMusicContext[] = {"spotify", "play/pause", "lagu berikut", "next track"};

// Any of these words lifts the question filter, so a request phrased as a question is still
// recognised.
constexpr std::string_view kCommandWords[] = {
    "tolong ", "please ",      "buat ",     "buatkan ", "bikinin ", "bikinkan ", "jadwal",   "schedule",  "tambahkan ",
    "add ",    "set reminder", "ingatkan ", "catat ",   "catetin ", "catatkan ", "tulisin ", "tuliskan ", "write ",
    "open ",   "buka ",        "bukain ",   "bukakan ", "launch ",  "jalankan ", "nyalain ", "nyalakan ", "spotify",
    "putar ",  "puterin ",     "putarin ",  "mainkan ", "mainin ",  "play "};

constexpr std::string_view kOpenVerbs[] = {"buka ", "bukain ", "bukakan ", "open ", "launch ", "jalankan "};
constexpr std::string_view kBrowserWords[] = {"browser", "chrome", "google chrome", "firefox",
                                              "edge",    "safari", "brave"};

// A row matches when any of its words occurs in the message. Rows are tried in table order, so the
// first matching row gives the key.
struct AppRow {
  std::vector<std::string_view> words;
  std::string_view key;
};
const AppRow kApps[] = {
    {{"chrome", "google chrome"}, "chrome"},
    {{"firefox"}, "firefox"},
    {{"edge"}, "edge"},
    {{"safari"}, "safari"},
    {{"brave"}, "brave"},
    {{"vscode", "visual studio code", "code editor"}, "vscode"},
    {{"notepad", "textedit"}, "notes_editor"},
    {{"spotify"}, "spotify"},
    {{"slack"}, "slack"},
    {{"notion"}, "notion"},
    {{"figma"}, "figma"},
    {{"terminal"}, "terminal"},
    {{"finder", "explorer", "file manager"}, "file_manager"},
    {{"calendar", "kalender"}, "calendar"},
};

// These are stripped only at the very start of the note text, and at most one of them.
constexpr std::string_view kNotePlacements[] = {"di notepad ", "ke notepad ", "in notepad ", "ke catatan ",
                                                "di catatan ", "in notes ",   "to notes ",   "di notes ",
                                                "ke notes ",   "di note ",    "ke note "};

// Tests run in a fixed order: next, previous, pause, play, open. For example "putar lagu berikut
// di spotify" holds "lagu berikut", so it becomes SpotifyNext before the play verb "putar" is
// tested.
std::optional<ComputerControlAction> spotify_gate(std::string_view t, std::string_view lower) {
  if (!contains(lower, "spotify") && !contains_any(lower, kSongPhrases)) return std::nullopt;
  if (contains_any(lower, kNextWords)) return SpotifyNext{};
  if (contains_any(lower, kPreviousWords)) return SpotifyPrevious{};
  if (contains_any(lower, kPauseWords)) return SpotifyPlayPause{};
  if (contains_any(lower, kPlayVerbs)) {
    std::string query = normalize_spotify_query(t);
    // A play verb that leaves no song query after normalize_spotify_query falls back to the
    // play/pause toggle.
    if (query.empty()) return SpotifyPlayPause{};
    return SpotifySearch{std::move(query)};
  }
  if (contains_any(lower, kOpenSpotifyPhrases)) return OpenSpotify{};
  return std::nullopt;
}

std::optional<ComputerControlAction> spotify_follow_up(std::string_view t, std::string_view lower,
                                                       std::span<const models::ChatMessage> history) {
  if (history.empty()) return std::nullopt;
  // A message of four words or fewer passes even without a hint, so a bare song title can follow
  // an earlier music request.
  if (!contains_any(lower, kFollowUpHints) && desktop_text::split_white(lower).size() > 4) return std::nullopt;
  // Only the user's own turns tell that the talk is about music: the
  // companion's lines mention Spotify in other senses (its failure reply
  // offers "control Spotify").
  const std::size_t examined = std::min<std::size_t>(8, history.size());
  // Walks newest first over at most eight messages. The first user turn with a music word decides.
  for (std::size_t i = 0; i < examined; ++i) {
    const models::ChatMessage& m = history[history.size() - 1 - i];
    if (m.role != "user" || !contains_any(text::to_lower(m.content), kMusicContext)) continue;
    std::string query = normalize_spotify_query(t);
    // An empty query ends the search here rather than looking at older turns.
    if (query.empty()) return std::nullopt;
    return SpotifySearch{std::move(query)};
  }
  return std::nullopt;
}

bool is_unclaimed_question(std::string_view lower) {
  // "?" or "bisa " anywhere, or a leading "can you" or "apakah ", marks a question. It is dropped
  // only when no command word appears, so "can you open spotify?" still goes on to the later
  // stages.
  const bool question =
      contains(lower, "?") || contains(lower, "bisa ") || lower.starts_with("can you") || lower.starts_with("apakah ");
  if (!question) return false;
  return !contains_any(lower, kCommandWords) && !lower.starts_with("/control ") && !lower.starts_with("control:");
}

std::string trimmed(std::string_view s) {
  return std::string(text::trim(s));
}

std::optional<ComputerControlAction> explicit_form(std::string_view t, std::string_view lower,
                                                   const models::Clock& clock) {
  std::size_t prefix_chars = 0;
  if (lower.starts_with("/control ")) {
    // Prefix lengths are counted in characters and mapped to bytes of the typed text by
    // byte_offset_of_char, because the lower-cased copy is a different string whose byte lengths
    // may differ.
    prefix_chars = 9;
  } else if (lower.starts_with("control:")) {
    prefix_chars = 8;
  } else {
    return std::nullopt;
  }
  const std::string_view rest = text::trim(t.substr(text::byte_offset_of_char(t, prefix_chars)));
  const std::string rest_lower = text::to_lower(rest);
  // Commands are matched case-sensitively on the typed text, so slicing by the command's byte
  // length is exact. Only the bare open_browser and open_calendar forms are compared lower-cased.
  const auto after = [&](std::string_view command) { return rest.substr(command.size()); };

  if (rest.starts_with("open_url ")) return OpenUrl{trimmed(after("open_url "))};
  if (rest.starts_with("open_browser ")) {
    std::string url = trimmed(after("open_browser "));
    if (url.empty()) return OpenBrowser{};
    return OpenBrowser{std::move(url)};
  }
  if (rest_lower == "open_browser") return OpenBrowser{};
  if (rest_lower == "open_calendar" || rest_lower == "open_calendar_app") return OpenCalendarApp{};
  if (rest.starts_with("create_calendar_event ")) {
    auto event = parse_structured_calendar_event(after("create_calendar_event "), clock);
    // A calendar command that does not parse gives CalendarHelp instead of being read by later
    // stages.
    if (!event) return CalendarHelp{};
    return std::move(*event);
  }
  if (rest.starts_with("open_app ")) return OpenApp{trimmed(after("open_app "))};
  if (rest.starts_with("open_path ")) return OpenPath{trimmed(after("open_path "))};
  if (rest.starts_with("copy_text ")) return CopyText{std::string(after("copy_text "))};
  if (rest.starts_with("write_note ")) return WriteNote{std::string(after("write_note "))};
  if (rest.starts_with("replace_file ")) {
    // Without "=>" this command matches nothing here. explicit_form then returns nullopt and the
    // message goes on to the later stages of detect_computer_control_action.
    if (auto split = split_path_and_content(after("replace_file "))) {
      return ReplaceFile{std::move(split->first), std::move(split->second)};
    }
  }
  if (rest.starts_with("append_file ")) {
    if (auto split = split_path_and_content(after("append_file "))) {
      return AppendFile{std::move(split->first), std::move(split->second)};
    }
  }
  return std::nullopt;
}

std::optional<ComputerControlAction> open_verbs(std::string_view t, std::string_view lower) {
  if (!contains_any(lower, kOpenVerbs)) return std::nullopt;
  if (auto url = extract_url(t)) return OpenUrl{std::move(*url)};
  if (contains_any(lower, kBrowserWords)) return OpenBrowser{};
  if (auto app = infer_app_name_from_message(lower)) return OpenApp{std::move(*app)};
  return std::nullopt;
}

std::optional<ComputerControlAction> extractors(std::string_view t) {
  // Groups are tried in this order, and within a group the keywords in list order. "copy text "
  // comes before "copy ", so "copy text hi" copies "hi" rather than "text hi".
  if (auto rest = extract_after_keyword(t, {"buka folder ", "open folder "})) return OpenPath{std::move(*rest)};
  if (auto rest = extract_after_keyword(t, {"buka file ", "open file "})) return OpenPath{std::move(*rest)};
  if (auto rest = extract_after_keyword(t, {"edit file ", "replace file ", "ganti file "})) {
    if (auto split = split_path_and_content(*rest)) {
      return ReplaceFile{std::move(split->first), std::move(split->second)};
    }
  }
  if (auto rest = extract_after_keyword(t, {"append file ", "tambah ke file ", "tambahkan ke file "})) {
    if (auto split = split_path_and_content(*rest)) {
      return AppendFile{std::move(split->first), std::move(split->second)};
    }
  }
  if (auto rest = extract_after_keyword(t, {"copy text ", "salin teks ", "copy ", "salin "})) {
    return CopyText{std::move(*rest)};
  }
  if (auto rest = extract_after_keyword(t, {"tulisin ", "tuliskan ", "tulis ", "write ", "draft ", "catat ", "catetin ",
                                            "catatkan ", "note ", "notes "})) {
    std::string note = normalize_write_note_content(*rest);
    // A note that is empty once its placement phrase is stripped matches nothing.
    if (!note.empty()) return WriteNote{std::move(note)};
  }
  return std::nullopt;
}

std::string_view strip_quotes(std::string_view s) {
  s = desktop_text::strip_chars(s, "\"");
  return desktop_text::strip_chars(s, "'");
}

}  // namespace

std::optional<ComputerControlAction> detect_computer_control_action(std::string_view message,
                                                                    std::span<const models::ChatMessage> history,
                                                                    const models::Clock& clock) {
  const std::string_view t = text::trim(message);
  if (t.empty()) return std::nullopt;
  const std::string lower = text::to_lower(t);

  if (auto action = spotify_gate(t, lower)) return action;
  // The explicit form is what the user typed as a command: no follow-up reads
  // it as a song (the question filter never holds for it either).
  if (auto action = explicit_form(t, lower, clock)) return action;
  if (auto action = spotify_follow_up(t, lower, history)) return action;
  // The question filter runs only after the Spotify and explicit stages, so it never blocks them,
  // but it does block the calendar, open-verb and extractor stages.
  if (is_unclaimed_question(lower)) return std::nullopt;
  if (auto action = detect_calendar_action(t, lower, clock)) return action;
  if (auto action = open_verbs(t, lower)) return action;
  return extractors(t);
}

std::optional<std::string> extract_url(std::string_view text) {
  for (std::string_view piece : desktop_text::split_white(text)) {
    piece = desktop_text::strip_chars(piece, "\"'()[],;");
    piece = text::trim(piece);
    piece = desktop_text::strip_chars(piece, "\"'()[],;");
    if (piece.starts_with("http://") || piece.starts_with("https://")) return std::string(piece);
    if (piece.starts_with("www.")) return "https://" + std::string(piece);
  }
  return std::nullopt;
}

std::optional<std::string> infer_app_name_from_message(std::string_view lower) {
  for (const AppRow& row : kApps) {
    if (contains_any(lower, row.words)) return std::string(row.key);
  }
  return std::nullopt;
}

std::optional<std::string> extract_after_keyword(std::string_view text,
                                                 std::initializer_list<std::string_view> keywords) {
  // The keyword is found case-blind in the lowered copy, and the position is mapped back so the
  // remainder keeps its typed case: "Open Folder Proyek" gives "Proyek".
  const Lowered low(text);
  for (std::string_view keyword : keywords) {
    const std::size_t at = low.lower().find(keyword);
    if (at == std::string_view::npos) continue;
    std::string rest = trimmed(low.typed_after(at + keyword.size()));
    // An empty remainder moves on to the next keyword instead of failing.
    if (!rest.empty()) return rest;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> split_path_and_content(std::string_view text) {
  // Only the first "=>" splits, so "a.txt => x => y" gives path "a.txt" and content "x => y".
  const std::size_t arrow = text.find("=>");
  if (arrow == std::string_view::npos) return std::nullopt;
  std::string path(strip_quotes(text::trim(text.substr(0, arrow))));
  std::string content = trimmed(text.substr(arrow + 2));
  if (path.empty() || content.empty()) return std::nullopt;
  return std::pair{std::move(path), std::move(content)};
}

std::string normalize_write_note_content(std::string_view text) {
  const std::string_view t = text::trim(text);
  const Lowered low(t);
  for (std::string_view phrase : kNotePlacements) {
    if (low.lower().starts_with(phrase)) return trimmed(low.typed_after(phrase.size()));
  }
  return std::string(t);
}

const char* action_name(const ComputerControlAction& action) {
  static constexpr const char* kNames[] = {"OpenUrl",         "OpenBrowser",         "OpenApp",      "OpenSpotify",
                                           "SpotifySearch",   "SpotifyPlayPause",    "SpotifyNext",  "SpotifyPrevious",
                                           "OpenCalendarApp", "CreateCalendarEvent", "CalendarHelp", "OpenPath",
                                           "WriteNote",       "ReplaceFile",         "AppendFile",   "CopyText"};
  // Names are looked up by the variant's index, so this list must follow the alternatives in their
  // declared order. The assert checks only that the counts agree.
  static_assert(std::size(kNames) == std::variant_size_v<ComputerControlAction>);
  return kNames[action.index()];
}

}  // namespace abilities
