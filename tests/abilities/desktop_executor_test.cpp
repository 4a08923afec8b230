/*
 * Drives handle_computer_control_action end to end with a fake clock, a fake launcher that records
 * what would be spawned, opened or copied, and a temporary home directory. The fixture fills a
 * DesktopContext with those fakes. run builds a config with only the reply language set, and
 * error_of expects a failure and returns its text. Tests cover the bilingual replies, launching
 * and URL handling, note and calendar draft files, path checks that confine edits to home,
 * whole-file replacement and appending. Many tests set launcher fields such as installed or
 * failing_open_prefixes first, then inspect the launcher's records and the files left on disk.
 */
#include "abilities/desktop_executor.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "abilities/desktop_print.hpp"
#include "abilities/launcher_fake.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"
#include "text/text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace abilities;
using testing_support::FakeClock;
using testing_support::FakeLauncher;
using testing_support::ScopedTimeZone;
using testing_support::TempDir;

// Reads in binary mode so line ends such as \r\n come back unchanged; the byte-exact draft check
// relies on this.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// action under test reads them.
void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Keeps only file names, sorted, so expected lists are written in lexicographic order. "-2.txt"
// sorts before ".txt" because '-' precedes '.'.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

class Executor : public ::testing::Test {
 protected:
  // Home is created first because tests make subfolders in it. working_dir is home, so relative
  // paths like "docs" resolve inside it.
  Executor() {
    fs::create_directories(home);
    ctx.clock = &clock;
    ctx.launcher = &launcher;
    ctx.home_vars.home = home.string();
    ctx.working_dir = home;
  }

  // Any language other than "en" gets the Indonesian replies, as the "fr" runs show.
  base::Result<DesktopReply> run(const ComputerControlAction& action, const std::string& language = "id") {
    models::AppConfig config;
    config.language = language;
    return handle_computer_control_action(action, config, ctx);
  }

  // When the action succeeds, this records a failure and returns an empty string, so the caller's
  // comparison fails too and names the case.
  std::string error_of(const ComputerControlAction& action, const std::string& language = "id") {
    auto r = run(action, language);
    if (r) {
      ADD_FAILURE() << "succeeded: " << r->reply;
      return {};
    }
    return r.error().text;
  }

  ScopedTimeZone zone{"Asia/Jakarta"};
  FakeClock clock{FakeClock::utc("2026-04-06T03:00:00")};  // 10:00 in Jakarta
  TempDir root;
  // Built from root, so it must be declared after root. The directory itself is made in the
  // constructor.
  fs::path home = root / "home";
  FakeLauncher launcher;
  DesktopContext ctx;
};

TEST_F(Executor, RepliesInBothLanguages) {
  launcher.installed = {"gnome-terminal", "spotify", "korganizer"};
  struct Case {
    ComputerControlAction action;
    DesktopReply en, id;
  } cases[] = {
      {OpenUrl{"example.com"},
       {"Done, I opened https://example.com in your browser.", "excited"},
       {"Siap, aku sudah buka https://example.com di browser kamu.", "excited"}},
      {OpenBrowser{}, {"Done, I opened your browser.", "happy"}, {"Siap, browser sudah kubuka.", "happy"}},
      {OpenBrowser{"www.a.id"},
       {"Done, browser is open at https://www.a.id.", "happy"},
       {"Siap, browser sudah kubuka ke https://www.a.id.", "happy"}},
      {OpenApp{"terminal"},
       {"Done, I launched gnome-terminal.", "proud"},
       {"Siap, aku sudah jalankan aplikasi gnome-terminal.", "proud"}},
      {OpenSpotify{}, {"Done, I opened spotify.", "happy"}, {"Siap, aku sudah buka spotify.", "happy"}},
      {SpotifySearch{"Adele Hello"},
       {"Done. I opened Spotify search for \"Adele Hello\". Pick the track once, then I can continue with "
        "play/pause/next controls.",
        "excited"},
       {"Siap. Aku sudah buka pencarian Spotify untuk \"Adele Hello\". Pilih lagunya sekali, lalu aku bisa lanjut "
        "kontrol play/pause/next.",
        "excited"}},
      {OpenCalendarApp{},
       {"Done, I opened your calendar app (korganizer).", "curious"},
       {"Siap, aku sudah buka aplikasi kalender (korganizer).", "curious"}},
      {CopyText{"  x"},
       {"Done, the text is copied to clipboard.", "proud"},
       {"Siap, teksnya sudah aku salin ke clipboard.", "proud"}},
  };
  // A DesktopReply pairs the text with an emotion tag, and both must match.
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.action, "en"), c.en) << action_name(c.action);
    EXPECT_EQ(run(c.action, "id"), c.id) << action_name(c.action);
    EXPECT_EQ(run(c.action, "fr"), c.id) << action_name(c.action);
  }
}

// The help texts are stored with a fixed example date and the /control command for the structured
// form. They are compared whole, along with their lengths from text::char_count.
TEST_F(Executor, HelpTextsAsStored) {
  const auto en = run(CalendarHelp{}, "en");
  const auto id = run(CalendarHelp{}, "id");
  ASSERT_TRUE(en && id);
  EXPECT_EQ(text::char_count(en->reply), 223u);
  EXPECT_EQ(text::char_count(id->reply), 243u);
  EXPECT_EQ(
      en->reply,
      R"(I can create it directly, but I need exact time first. Example: "Create calendar event \"Meeting with Kelo\" tomorrow at 09:00 for 60 minutes" or `/control create_calendar_event "Meeting with Kelo" | 2026-04-07 09:00 | 60`.)");
  EXPECT_EQ(
      id->reply,
      R"(Aku bisa bikin langsung di kalender, tapi butuh waktu yang jelas dulu. Contoh: "Bikin jadwal kalender \"Meeting dengan Kelo\" besok jam 09:00 selama 60 menit" atau `/control create_calendar_event "Meeting dengan Kelo" | 2026-04-07 09:00 | 60`.)");
  EXPECT_EQ(en->emotion, "thinking");
}

// When spawning fails, the error is the system's message, and the launcher still records the
// argument list it tried.
TEST_F(Executor, LaunchingAndOpening) {
  // A program that is not there is an error with the system's text.
  EXPECT_EQ(error_of(OpenApp{"paint"}), "No such file or directory");
  EXPECT_EQ(launcher.spawned.back(), std::vector<std::string>{"paint"});
  EXPECT_EQ(error_of(OpenApp{"terminal"}), "No such file or directory");
  EXPECT_EQ(launcher.spawned.back(), std::vector<std::string>{"x-terminal-emulator"});  // the first of its list

  // Spotify not installed: the link opens it, named "Spotify".
  EXPECT_EQ(run(OpenSpotify{}, "en"), (DesktopReply{"Done, I opened Spotify.", "happy"}));
  EXPECT_EQ(launcher.opened.back(), "spotify:");

  launcher.opened.clear();
  // Search text is percent-encoded byte by byte as UTF-8: the space, '/', 'ü' (two bytes C3 BC)
  // and '&' each become escapes.
  ASSERT_TRUE(run(SpotifySearch{"Adele Hello/ü&"}));
  EXPECT_EQ(launcher.opened, std::vector<std::string>{"spotify:search:Adele%20Hello%2F%C3%BC%26"});
  // When the app link fails to open, the web search URL is tried next, and both attempts are
  // recorded in that order.
  launcher.failing_open_prefixes = {"spotify:"};
  launcher.opened.clear();
  ASSERT_TRUE(run(SpotifySearch{"a b"}));
  EXPECT_EQ(launcher.opened,
            (std::vector<std::string>{"spotify:search:a%20b", "https://open.spotify.com/search/a%20b"}));

  // Transport controls fail with one untranslated English message in either language.
  const std::string transport = "spotify transport controls are currently supported on macOS only";
  for (const ComputerControlAction& a :
       {ComputerControlAction{SpotifyPlayPause{}}, ComputerControlAction{SpotifyNext{}},
        ComputerControlAction{SpotifyPrevious{}}}) {
    EXPECT_EQ(error_of(a, "en"), transport);
    EXPECT_EQ(error_of(a, "id"), transport);
  }

  launcher.opened.clear();
  // A configured home URL is what opens when the browser is asked for without a target.
  ctx.settings.browser_home_url = "https://start.example/home";
  ASSERT_TRUE(run(OpenBrowser{}));
  EXPECT_EQ(launcher.opened, std::vector<std::string>{"https://start.example/home"});
}

// Query separators, pipes, quotes, percent signs and semicolons reach the launcher unchanged as
// the single opened entry.
TEST_F(Executor, TargetsReachTheHandlerAsOneLiteralArgument) {
  for (const std::string url :
       {"https://x.test/?a=1&b=2", "https://x.test/a|b", "https://x.test/it's%PATH%", "https://x.test/a;rm -rf ~"}) {
    launcher.opened.clear();
    ASSERT_TRUE(run(OpenUrl{url})) << url;
    EXPECT_EQ(launcher.opened, std::vector<std::string>{url});
  }
  // A target that a handler could read as an option is refused and opens nothing.
  launcher.opened.clear();
  // A leading '-' or an embedded NUL is refused with kUnsafeTarget, and nothing is recorded as
  // opened.
  EXPECT_EQ(open_with_system(launcher, "-x").error().text, kUnsafeTarget);
  EXPECT_EQ(open_with_system(launcher, std::string("a\0b", 3)).error().text, kUnsafeTarget);
  EXPECT_TRUE(launcher.opened.empty());
  // An empty URL and a target containing a space are refused before the launcher is reached.
  EXPECT_EQ(error_of(OpenUrl{""}), "url kosong");
  EXPECT_EQ(error_of(OpenBrowser{"a b.com"}), "hanya URL http/https yang didukung");
  EXPECT_TRUE(launcher.opened.empty());
}

// With HOME empty and no USERPROFILE, every file-based action fails with the same message, even
// when English is asked for.
TEST_F(Executor, NoHomeFolder) {
  ctx.home_vars = {"", std::nullopt};
  for (const ComputerControlAction& a :
       {ComputerControlAction{WriteNote{"x"}}, ComputerControlAction{OpenPath{"~/a"}},
        ComputerControlAction{ReplaceFile{"a", "b"}}, ComputerControlAction{AppendFile{"a", "b"}},
        ComputerControlAction{CreateCalendarEvent{clock.now(), 60, "x"}}}) {
    EXPECT_EQ(error_of(a, "en"), "home directory tidak ditemukan") << action_name(a);
  }
  // USERPROFILE stands in for an empty HOME.
  ctx.home_vars.user_profile = home.string();
  EXPECT_TRUE(run(WriteNote{"x"}));
}

// Blank note text is refused before any folder is created. Saved text is trimmed. A second note in
// the same second gets a -2 suffix instead of overwriting the first. Names use the UTC clock time
// 03:00:00.
TEST_F(Executor, NotesAreCreatedNeverReplaced) {
  fs::create_directories(home / "Desktop");
  fs::create_directories(home / "Documents");
  EXPECT_EQ(error_of(WriteNote{" \n "}, "en"), "The note text is empty.");
  EXPECT_EQ(error_of(WriteNote{""}), "Isi catatan masih kosong.");
  EXPECT_FALSE(fs::exists(home / "Desktop" / "Tavizo Notes"));

  const auto first = run(WriteNote{"  beli susu besok \n"});
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (DesktopReply{"Aku belum bisa menulis langsung ke Apple Notes, tapi catatannya sudah kusimpan "
                                  "sebagai file dan langsung kubuka untukmu.",
                                  "focused"}));
  ASSERT_TRUE(run(WriteNote{"kedua"}));  // the same second
  const fs::path folder = home / "Desktop" / "Tavizo Notes";
  EXPECT_EQ(files_in(folder),
            (std::vector<fs::path>{"tavizo-note-20260406-030000-2.txt", "tavizo-note-20260406-030000.txt"}));
  EXPECT_EQ(read_file(folder / "tavizo-note-20260406-030000.txt"), "beli susu besok");
  EXPECT_EQ(read_file(folder / "tavizo-note-20260406-030000-2.txt"), "kedua");
  // The note just written is the one opened.
  EXPECT_EQ(launcher.opened.back(), (folder / "tavizo-note-20260406-030000-2.txt").string());

  // Opening the note is not needed for success.
  launcher.failing_open_prefixes = {"/"};
  EXPECT_TRUE(run(WriteNote{"ketiga"}));
}

// The folder goes on Desktop if it exists, else in Documents, else in home itself; each create
// below moves it one step.
TEST_F(Executor, NoteFolders) {
  EXPECT_EQ(note_folder(home), home / "Tavizo Notes");
  fs::create_directories(home / "Documents");
  EXPECT_EQ(note_folder(home), home / "Documents" / "Tavizo Notes");
  fs::create_directories(home / "Desktop");
  EXPECT_EQ(note_folder(home), home / "Desktop" / "Tavizo Notes");
}

// The title appears raw in the reply, while in SUMMARY each CR and LF becomes a space, giving
// "Demo,  rapat; x ". Event times are UTC: the 02:30Z start plus 45 minutes is 03:15Z, and the
// reply shows local 09:30. The file name and UID use local clock time 10:00:00, while DTSTAMP uses
// UTC.
TEST_F(Executor, CalendarDraftByteForByte) {
  const CreateCalendarEvent event{FakeClock::utc("2026-04-07T02:30:00"), 45, "Demo,\r\nrapat; x\n"};
  const auto r = run(event);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->reply,
            "Aku sudah siapkan draft event kalender \"Demo,\r\nrapat; x\n\" pada 2026-04-07 09:30 selama 45 "
            "menit dan membukanya. Tolong konfirmasi import di aplikasi kalendermu.");
  EXPECT_EQ(r->emotion, "focused");
  const fs::path draft = home / "Documents" / "Tavizo Calendar" / "tavizo-event-20260406-100000.ics";
  EXPECT_EQ(read_file(draft),
            "BEGIN:VCALENDAR\r\n"
            "VERSION:2.0\r\n"
            "PRODID:-//Tavizo//Revazad Evozir//EN\r\n"
            "BEGIN:VEVENT\r\n"
            "UID:tavizo-20260406100000@tavizo.app\r\n"
            "DTSTAMP:20260406T030000Z\r\n"
            "DTSTART:20260407T023000Z\r\n"
            "DTEND:20260407T031500Z\r\n"
            "SUMMARY:Demo,  rapat; x \r\n"
            "END:VEVENT\r\n"
            "END:VCALENDAR\r\n");
  EXPECT_EQ(launcher.opened.back(), draft.string());

  // A second draft in the same second keeps the first; a failed open still leaves the draft.
  launcher.failing_open_prefixes = {"/"};
  // The open fails, so the action returns the launcher's error text. Even so, a second draft was
  // written under a -2 name and the first kept its content.
  EXPECT_EQ(error_of(CreateCalendarEvent{event.start, 60, "Other"}, "en"), "no handler for /");
  EXPECT_EQ(files_in(draft.parent_path()),
            (std::vector<fs::path>{"tavizo-event-20260406-100000-2.ics", "tavizo-event-20260406-100000.ics"}));
  EXPECT_NE(read_file(draft).find("SUMMARY:Demo,"), std::string::npos);

  // On failure the error is the launcher's text whatever the language. The English reply appears
  // once opening succeeds.
  const auto en = run(CreateCalendarEvent{event.start, 90, "Demo"}, "en");
  EXPECT_EQ(en.error().text, "no handler for /");
  launcher.failing_open_prefixes.clear();
  EXPECT_EQ(run(CreateCalendarEvent{event.start, 90, "Demo"}, "en")->reply,
            "I prepared a calendar draft for \"Demo\" at 2026-04-07 09:30 for 90 minutes and opened it. Please "
            "confirm import in your calendar app.");
}

// Existence is checked before the home check, so a missing path outside home reports "not found"
// rather than the home refusal. A leading "~/" expands to home.
TEST_F(Executor, OpenPathChecksExistenceThenHome) {
  TempDir other;
  write_file(other / "outside.txt", "o");
  fs::create_directories(home / "docs");
  EXPECT_EQ(error_of(OpenPath{"~/missing.txt"}, "en"), "Path not found: " + (home / "missing.txt").string());
  EXPECT_EQ(error_of(OpenPath{"/nowhere/x"}), "Path tidak ditemukan: /nowhere/x");  // before the home check
  EXPECT_EQ(error_of(OpenPath{(other / "outside.txt").string()}, "en"),
            "For safety, I can only open paths inside your home folder.");
  EXPECT_EQ(error_of(OpenPath{"~/../../"}, "id"),
            "Untuk keamanan, aku hanya boleh buka path di dalam folder home kamu.");
  EXPECT_EQ(run(OpenPath{"docs"}, "en"), (DesktopReply{"Done, I opened " + (home / "docs").string() + ".", "curious"}));
  EXPECT_EQ(launcher.opened, std::vector<std::string>{(home / "docs").string()});
}

// Replacing keeps the file's mode: after chmod 0640, the rewritten file still has owner read/write
// and group read only. Through a symlink inside home, the target is written and the link itself
// stays.
TEST_F(Executor, ReplaceWritesWholeFilesInsideHome) {
  fs::create_directories(home / "docs");
  EXPECT_EQ(run(ReplaceFile{"~/docs/a.txt", "halo dunia"}, "en"),
            (DesktopReply{"Done, I replaced file content: " + (home / "docs" / "a.txt").string(), "focused"}));
  EXPECT_EQ(read_file(home / "docs" / "a.txt"), "halo dunia");

  // The mode of a replaced file is kept.
  ::chmod((home / "docs" / "a.txt").c_str(), 0640);
  ASSERT_TRUE(run(ReplaceFile{"docs/a.txt", "baru"}));
  EXPECT_EQ(read_file(home / "docs" / "a.txt"), "baru");
  EXPECT_EQ(fs::status(home / "docs" / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Through a link inside home the file it names is written; the link stays.
  fs::create_symlink(home / "docs" / "a.txt", home / "a-link");
  ASSERT_TRUE(run(ReplaceFile{"~/a-link", "lewat link"}));
  EXPECT_TRUE(fs::is_symlink(home / "a-link"));
  EXPECT_EQ(read_file(home / "docs" / "a.txt"), "lewat link");

  // A folder that does not exist yet is refused until it does.
  const std::string refused = "Untuk keamanan, aku hanya boleh edit file di dalam folder home kamu.";
  // A missing parent folder is refused with the home message rather than being created.
  EXPECT_EQ(error_of(ReplaceFile{"~/new/dir/x.txt", "x"}), refused);
  fs::create_directories(home / "new" / "dir");
  ASSERT_TRUE(run(ReplaceFile{"~/new/dir/x.txt", "x"}));
  EXPECT_EQ(read_file(home / "new" / "dir" / "x.txt"), "x");
}

// Paths that lead outside home are refused for both replace and append. This holds whether they
// are given absolutely, through a symlinked folder, through "..", or through a dangling link whose
// target would be created outside.
TEST_F(Executor, EditsOutsideHomeAreRefusedAndLeaveTheFileUntouched) {
  TempDir other;
  write_file(other / "victim.txt", "keep me");
  fs::create_symlink(other.path(), home / "escape");
  fs::create_symlink(other / "new.txt", home / "dangling");
  const std::string refused = "For safety, I can only edit files inside your home folder.";
  const std::string victim = (other / "victim.txt").string();
  // Climbs from home to the temp root and then down into the other directory, so the path starts
  // under home but resolves outside it.
  const std::string via_dots = "~/../" + fs::relative(other / "victim.txt", root.path()).string();
  for (const std::string& path : {victim, std::string("~/escape/victim.txt"), via_dots, std::string("~/dangling"),
                                  std::string("~/escape/new.txt")}) {
    EXPECT_EQ(error_of(ReplaceFile{path, "owned"}, "en"), refused) << path;
    EXPECT_EQ(error_of(AppendFile{path, "owned"}, "en"), refused) << path;
  }
  EXPECT_EQ(read_file(other / "victim.txt"), "keep me");
  EXPECT_EQ(files_in(other.path()), std::vector<fs::path>{"victim.txt"});
}

// A NUL in a path would cut it short at the system's edge (~/a.txt\0x is
// ~/a.txt there): opening and editing refuse it alike, touching nothing.
TEST_F(Executor, PathsWithANulAreRefusedEverywhere) {
  write_file(home / "a.txt", "keep me");
  // The length 12 is given explicitly; the char* constructor would stop at the NUL and leave
  // "~/a.txt".
  const std::string nul_path("~/a.txt\0.bak", 12);
  ASSERT_EQ(nul_path.size(), 12u);
  for (const ComputerControlAction& a :
       {ComputerControlAction(ReplaceFile{nul_path, "owned"}), ComputerControlAction(AppendFile{nul_path, "owned"}),
        ComputerControlAction(OpenPath{nul_path})}) {
    EXPECT_EQ(error_of(a, "en"), kUnsafeTarget) << action_name(a);
    EXPECT_EQ(error_of(a, "id"), kUnsafeTarget) << action_name(a);
  }
  EXPECT_EQ(read_file(home / "a.txt"), "keep me");
  EXPECT_EQ(files_in(home), std::vector<fs::path>{"a.txt"});
  EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(Executor, AFailedReplaceLeavesTheOldFileWhole) {
  write_file(home / "big.txt", "the old content");
  // Root ignores permissions, so the write is made to fail by a file-size limit.
  struct sigaction ignore{}, old_action{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto r = run(ReplaceFile{"~/big.txt", std::string(100000, 'x')});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_FALSE(r);
  EXPECT_EQ(read_file(home / "big.txt"), "the old content");
  EXPECT_EQ(files_in(home), std::vector<fs::path>{"big.txt"});  // no temporary file left behind
}

// A line end is added only between existing content and the new text, and only when the file does
// not already end in \n; a trailing \r gets just the \n. The appended text is trimmed, and a
// missing or empty file receives the text alone.
TEST_F(Executor, AppendAddsALineEndOnlyWhenNeeded) {
  struct Case {
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {std::nullopt, "isi baru"}, {"a", "a\nisi baru"},     {"", "isi baru"},
      {"a\n", "a\nisi baru"},     {"a\r", "a\r\nisi baru"},
  };
  for (const auto& c : cases) {
    const fs::path file = home / "log.txt";
    fs::remove(file);
    if (c.before) write_file(file, *c.before);
    EXPECT_EQ(run(AppendFile{"~/log.txt", "  isi baru \n"}),
              (DesktopReply{"Siap, aku sudah tambahkan ke file: " + file.string(), "focused"}));
    EXPECT_EQ(read_file(file), c.after) << c.before.value_or("(missing)");
  }
  // A file that is not text is left as it was.
  write_file(home / "bin.dat", std::string("\xff\xfe\x00x", 4));
  EXPECT_FALSE(run(AppendFile{"bin.dat", "y"}));
  EXPECT_EQ(read_file(home / "bin.dat"), std::string("\xff\xfe\x00x", 4));
  // A directory as the target also makes append fail.
  fs::create_directories(home / "folder");
  EXPECT_FALSE(run(AppendFile{"folder", "y"}));
}

// Blank text is refused before the clipboard is touched, while accepted text is copied with its
// spaces and newline intact. clipboard_fails makes the copy error become the action's error.
TEST_F(Executor, Clipboard) {
  EXPECT_EQ(error_of(CopyText{" \t"}, "en"), "Text to copy is empty.");
  EXPECT_EQ(error_of(CopyText{""}), "Teks untuk disalin masih kosong.");
  EXPECT_TRUE(launcher.copied.empty());
  ASSERT_TRUE(run(CopyText{"  halo\n"}));
  EXPECT_EQ(launcher.copied, std::vector<std::string>{"  halo\n"});  // copied untrimmed
  launcher.clipboard_fails = true;
  EXPECT_EQ(error_of(CopyText{"x"}), "clipboard unavailable");
}

}  // namespace
