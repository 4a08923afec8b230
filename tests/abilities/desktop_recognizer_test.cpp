#include "abilities/desktop_recognizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abilities/desktop_print.hpp"
#include "support/fake_clock.hpp"

namespace {

using namespace abilities;
using testing_support::FakeClock;
using testing_support::ScopedTimeZone;
using Result = std::optional<ComputerControlAction>;

models::ChatMessage message(std::string content, std::string role = "user") {
  models::ChatMessage m;
  m.role = std::move(role);
  m.content = std::move(content);
  return m;
}

class Recogniser : public ::testing::Test {
 protected:
  Result detect(const std::string& text, const std::vector<models::ChatMessage>& history = {}) {
    return detect_computer_control_action(text, history, clock);
  }
  ScopedTimeZone zone{"Asia/Jakarta"};
  FakeClock clock{FakeClock::utc("2026-04-06T03:00:00")};
};

TEST_F(Recogniser, NaturalPhrases) {
  struct Case {
    std::string message;
    Result action;
  } cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"halo, apa kabar", std::nullopt},
      // Spotify gate.
      {"putar lagu Hujan di spotify", SpotifySearch{"Hujan"}},
      {"putar lagu Hello dari Adele", SpotifySearch{"Adele Hello"}},
      {"play pause di spotify", SpotifyPlayPause{}},  // pause words come before the play verbs
      {"putar lagu selanjutnya", SpotifyNext{}},
      {"spotify lagu sebelumnya dong", SpotifyPrevious{}},
      {"putar lagu", SpotifyPlayPause{}},
      {"buka spotify", OpenSpotify{}},
      {"play pause", std::nullopt},  // no gate: neither "spotify" nor a song phrase
      // Questions.
      {"bisa bantu aku?", std::nullopt},
      {"bisa buka chrome?", OpenBrowser{}},
      {"can you tell me a joke", std::nullopt},
      // Calendar.
      {"buatkan catatan besok beli susu", CalendarHelp{}},
      {"buka kalender", OpenCalendarApp{}},
      // Open verbs.
      {"buka https://example.com/a?b=1&c=2, ya", OpenUrl{"https://example.com/a?b=1&c=2"}},
      {"open (www.example.org)", OpenUrl{"https://www.example.org"}},
      {"open file chrome.txt", OpenBrowser{}},  // browser words come before the extractors
      {"buka vscode", OpenApp{"vscode"}},
      {"jalankan terminal", OpenApp{"terminal"}},
      {"open the file manager", OpenApp{"file_manager"}},
      // Extractors.
      {"buka folder ~/Documents", OpenPath{"~/Documents"}},
      {"open file ~/a b.txt", OpenPath{"~/a b.txt"}},
      {"edit file ~/a.txt => halo dunia", ReplaceFile{"~/a.txt", "halo dunia"}},
      {"edit file \"~/my notes.txt\" => halo", ReplaceFile{"~/my notes.txt", "halo"}},
      {"tambahkan ke file ~/log.txt => baris baru", AppendFile{"~/log.txt", "baris baru"}},
      {"edit file ~/a.txt halo", std::nullopt},  // no "=>": falls through, nothing else claims it
      {"copy text hello", CopyText{"hello"}},
      {"salin teks halo", CopyText{"halo"}},
      {"catat beli susu besok", WriteNote{"beli susu besok"}},
      {"tulis di notepad beli susu", WriteNote{"beli susu"}},
      {"CATAT Beli Susu", WriteNote{"Beli Susu"}},
      {"tolong catat", std::nullopt},  // trimmed: "catat " does not occur
  };
  for (const auto& c : cases) EXPECT_EQ(detect(c.message), c.action) << c.message;
}

TEST_F(Recogniser, ExplicitForm) {
  struct Case {
    std::string message;
    Result action;
  } cases[] = {
      {"/control open_calendar_app", OpenCalendarApp{}},
      {"CONTROL:OPEN_CALENDAR", OpenCalendarApp{}},
      {"/control open_browser", OpenBrowser{}},
      {"/control open_browser   ", OpenBrowser{}},
      {"/control open_browser example.com", OpenBrowser{"example.com"}},
      {"/control open_url x y", OpenUrl{"x y"}},
      {"/control open_app anything at all", OpenApp{"anything at all"}},
      {"control: open_path ~/Downloads ", OpenPath{"~/Downloads"}},
      {"/control copy_text   spaced  ", CopyText{"  spaced"}},  // the rest is trimmed, the text after is not
      {"/control write_note  isi", WriteNote{" isi"}},
      {"/control append_file ~/a.txt => b", AppendFile{"~/a.txt", "b"}},
      {"/control replace_file 'x.txt' => y", ReplaceFile{"x.txt", "y"}},
      {"/control create_calendar_event Demo | 2026-04-07T09:30 | 45",
       CreateCalendarEvent{FakeClock::utc("2026-04-07T02:30:00"), 45, "Demo"}},
      {"/control create_calendar_event Demo", CalendarHelp{}},
      // No sub-command: the natural steps follow with the whole message.
      {"/control OPEN_URL x", std::nullopt},
      {"/control replace_file notes.txt hello", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect(c.message), c.action) << c.message;
}

TEST_F(Recogniser, SpotifyFollowUpNeedsRecentMusicTalk) {
  const std::vector<models::ChatMessage> music = {
      message("putar lagu Hello di spotify"),
      message("Siap. Aku sudah buka pencarian Spotify untuk \"Hello\".", "assistant"),
      message("catat beli susu"),
  };
  EXPECT_EQ(detect("catat beli susu", music), (Result(SpotifySearch{"catat beli susu"})));
  // The explicit form is read before any follow-up.
  EXPECT_EQ(detect("/control open_calendar", music), (Result(OpenCalendarApp{})));
  EXPECT_EQ(detect("/control open_url https://example.com/", music), (Result(OpenUrl{"https://example.com/"})));
  // An explicit form without a sub-command still goes on to the follow-up.
  EXPECT_EQ(detect("/control OPEN_URL x", music), (Result(SpotifySearch{"/control OPEN_URL x"})));
  EXPECT_EQ(detect("lagu itu yang kemarin kita dengar bareng", music),
            (Result(SpotifySearch{"itu yang kemarin kita dengar bareng"})));
  // Five words and no hint: the follow-up does not apply.
  EXPECT_EQ(detect("catat beli susu dan roti", music), (Result(WriteNote{"beli susu dan roti"})));
  // No history: the step is skipped.
  EXPECT_EQ(detect("catat beli susu"), (Result(WriteNote{"beli susu"})));

  // Only the newest eight messages count.
  std::vector<models::ChatMessage> old_music = {message("next track please")};
  for (int i = 0; i < 8; ++i) old_music.push_back(message("obrolan biasa"));
  EXPECT_EQ(detect("catat beli susu", old_music), (Result(WriteNote{"beli susu"})));
  old_music.erase(old_music.begin() + 1);
  EXPECT_EQ(detect("catat beli susu", old_music), (Result(SpotifySearch{"catat beli susu"})));

  // Only the user's own turns count: the companion's lines that mention
  // Spotify (its failure reply offers to "control Spotify") do not.
  const std::vector<models::ChatMessage> failed = {
      message("/control open_path ~/nope.txt"),
      message("I could not run that computer command yet. Reason: Path not found: /home/u/nope.txt. Try: open "
              "website/app, write note, create calendar event with clear date-time, or control Spotify "
              "(play/pause/next).",
              "assistant"),
      message("catat beli susu"),
  };
  EXPECT_EQ(detect("catat beli susu", failed), (Result(WriteNote{"beli susu"})));
  const std::vector<models::ChatMessage> said_by_companion = {message("Spotify play/pause next track", "assistant"),
                                                              message("halo")};
  EXPECT_EQ(detect("lagu itu", said_by_companion), Result());
}

TEST(RecogniserParts, ExtractAfterKeywordCutsTheTypedText) {
  EXPECT_EQ(extract_after_keyword("Tolong COPY Teks Ini", {"copy "}), "Teks Ini");
  // An empty remainder moves on to the next keyword; a later occurrence is not tried.
  EXPECT_EQ(extract_after_keyword("salin  ", {"salin ", "x"}), std::nullopt);
  EXPECT_EQ(extract_after_keyword("copy text  | copy abc", {"copy text ", "copy "}), "| copy abc");
  // Letters that grow when lower-cased before the keyword keep the cut on a boundary.
  EXPECT_EQ(extract_after_keyword("İİİ catat ÖL", {"catat "}), "ÖL");
  EXPECT_EQ(extract_after_keyword("\u0130catat x", {"i\u0307catat "}), "x");
}

TEST(RecogniserParts, UrlsPathsAndNotes) {
  EXPECT_EQ(extract_url("lihat [\"https://a.b/c\"];"), "https://a.b/c");
  EXPECT_EQ(extract_url("ke www.a.id"), "https://www.a.id");
  EXPECT_EQ(extract_url("HTTPS://A.B"), std::nullopt);  // prefix tests are case-sensitive
  EXPECT_EQ(extract_url("ftp://x"), std::nullopt);
  EXPECT_EQ(split_path_and_content(" \"'a.txt'\" => b => c "),
            (std::pair<std::string, std::string>{"a.txt", "b => c"}));
  EXPECT_EQ(split_path_and_content("=> b"), std::nullopt);
  EXPECT_EQ(split_path_and_content("a =>  "), std::nullopt);
  EXPECT_EQ(normalize_write_note_content("  Di Notepad  beli susu "), "beli susu");
  EXPECT_EQ(normalize_write_note_content("ke note ke notes x"), "ke notes x");  // one phrase at most
  EXPECT_EQ(infer_app_name_from_message("buka microsoft edge"), "edge");
  EXPECT_EQ(infer_app_name_from_message("buka paint"), std::nullopt);
}

}  // namespace
