/*
 * Runs one recognised desktop action and builds the companion's reply in the configured language.
 * handle_computer_control_action checks that the context has a launcher and a clock, then Executor
 * visits the variant and calls the act overload for its alternative. Each act uses the launcher to
 * open things, the home directory and path helpers for files, and reply or refuse to fill the
 * chosen template. system_desktop_context gathers the real clock, launcher, home variables,
 * working directory and service hosts. calendar_draft_text builds the iCalendar text a
 * CreateCalendarEvent is saved as.
 */
#include "abilities/desktop_executor.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "abilities/calendar_phrases.hpp"
#include "abilities/launcher_linux.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "net/service_hosts.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace abilities {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoHome = "home directory tidak ditemukan";
constexpr std::string_view kTransportControls = "spotify transport controls are currently supported on macOS only";

using text::Bilingual;

// Each pair holds an Indonesian and an English template, and pick chooses one by english_. A {} is
// filled at run time, so the arguments passed must match the placeholders.
constexpr Bilingual kPageReply = {"Siap, aku sudah buka {} di browser kamu.", "Done, I opened {} in your browser."};
constexpr Bilingual kBrowserReply = {"Siap, browser sudah kubuka.", "Done, I opened your browser."};
constexpr Bilingual kBrowserAtReply = {"Siap, browser sudah kubuka ke {}.", "Done, browser is open at {}."};
constexpr Bilingual kLaunchedReply = {"Siap, aku sudah jalankan aplikasi {}.", "Done, I launched {}."};
constexpr Bilingual kOpenedReply = {"Siap, aku sudah buka {}.", "Done, I opened {}."};
constexpr Bilingual kSpotifySearchReply = {
    "Siap. Aku sudah buka pencarian Spotify untuk \"{}\". Pilih lagunya sekali, lalu aku bisa lanjut kontrol "
    "play/pause/next.",
    "Done. I opened Spotify search for \"{}\". Pick the track once, then I can continue with play/pause/next "
    "controls."};
constexpr Bilingual kCalendarAppReply = {"Siap, aku sudah buka aplikasi kalender ({}).",
                                         "Done, I opened your calendar app ({})."};
constexpr Bilingual kDraftReply = {
    "Aku sudah siapkan draft event kalender \"{}\" pada {} selama {} menit dan membukanya. Tolong konfirmasi import "
    "di aplikasi kalendermu.",
    "I prepared a calendar draft for \"{}\" at {} for {} minutes and opened it. Please confirm import in your "
    "calendar app."};
constexpr Bilingual kNoteReply = {
    "Aku belum bisa menulis langsung ke Apple Notes, tapi catatannya sudah kusimpan sebagai file dan langsung "
    "kubuka untukmu.",
    "I could not save directly to Apple Notes, but I saved the note as a file and opened it for you."};
constexpr Bilingual kReplacedReply = {"Siap, konten file sudah aku ganti: {}", "Done, I replaced file content: {}"};
constexpr Bilingual kAppendedReply = {"Siap, aku sudah tambahkan ke file: {}", "Done, I appended to file: {}"};
constexpr Bilingual kCopiedReply = {"Siap, teksnya sudah aku salin ke clipboard.",
                                    "Done, the text is copied to clipboard."};
constexpr Bilingual kHelpReply = {
    "Aku bisa bikin langsung di kalender, tapi butuh waktu yang jelas dulu. Contoh: \"Bikin jadwal kalender "
    "\\\"Meeting dengan Kelo\\\" besok jam 09:00 selama 60 menit\" atau `/control create_calendar_event \"Meeting "
    "dengan Kelo\" | 2026-04-07 09:00 | 60`.",
    "I can create it directly, but I need exact time first. Example: \"Create calendar event \\\"Meeting with "
    "Kelo\\\" tomorrow at 09:00 for 60 minutes\" or `/control create_calendar_event \"Meeting with Kelo\" | "
    "2026-04-07 09:00 | 60`."};

constexpr Bilingual kPathNotFound = {"Path tidak ditemukan: {}", "Path not found: {}"};
// Returned through refuse as invalid errors rather than as replies.
constexpr Bilingual kOpenOutsideHome = {"Untuk keamanan, aku hanya boleh buka path di dalam folder home kamu.",
                                        "For safety, I can only open paths inside your home folder."};
constexpr Bilingual kEditOutsideHome = {"Untuk keamanan, aku hanya boleh edit file di dalam folder home kamu.",
                                        "For safety, I can only edit files inside your home folder."};
constexpr Bilingual kEmptyNote = {"Isi catatan masih kosong.", "The note text is empty."};
constexpr Bilingual kEmptyCopy = {"Teks untuk disalin masih kosong.", "Text to copy is empty."};

// Holds references into the DesktopContext and exists only for the duration of one
// handle_computer_control_action call.
class Executor {
 public:
  // English is chosen only when the language is exactly "en". The constructor dereferences
  // launcher and clock, which the caller has already checked for null.
  Executor(const models::AppConfig& config, const DesktopContext& context)
      : english_(config.language == "en"), ctx_(context), launcher_(*context.launcher), clock_(*context.clock) {}

  base::Result<DesktopReply> run(const ComputerControlAction& action) {
    // std::visit picks the act overload for the held alternative, so each alternative needs one or
    // the visit does not compile.
    return std::visit([this](const auto& a) { return this->act(a); }, action);
  }

 private:
  std::string_view pick(const Bilingual& b) const { return b.in(english_); }

  template <class... Args>
  DesktopReply reply(const Bilingual& b, std::string_view emotion, Args&&... args) const {
    // fmt::runtime is needed because the template is chosen at run time. A placeholder mismatch
    // therefore surfaces as fmt::format_error when the call runs, not at compile time.
    return DesktopReply{fmt::format(fmt::runtime(pick(b)), std::forward<Args>(args)...), std::string(emotion)};
  }

  template <class... Args>
  std::unexpected<base::Error> refuse(const Bilingual& b, Args&&... args) const {
    return base::fail(base::ErrorKind::invalid, fmt::format(fmt::runtime(pick(b)), std::forward<Args>(args)...));
  }

  // Derived from the HOME and USERPROFILE values captured in the context. Without a home, every
  // file action fails with not_found.
  base::Result<fs::path> home() const {
    if (auto h = user_home_dir(ctx_.home_vars)) return *h;
    return base::fail(base::ErrorKind::not_found, std::string(kNoHome));
  }

  fs::path expand(std::string_view typed, const fs::path& home) const {
    return expand_user_path(typed, home, ctx_.working_dir);
  }

  base::Result<DesktopReply> act(const OpenUrl& a) {
    // TRY returns the error early, so a URL that fails to normalise is never opened.
    const std::string url = TRY(normalize_url_for_open(a.url));
    TRY(open_with_system(launcher_, url));
    return reply(kPageReply, "excited", url);
  }

  base::Result<DesktopReply> act(const OpenBrowser& a) {
    if (!a.url) {
      // With no URL, the configured browser home page is opened.
      TRY(open_with_system(launcher_, ctx_.settings.browser_home_url));
      return reply(kBrowserReply, "happy");
    }
    const std::string url = TRY(normalize_url_for_open(*a.url));
    TRY(open_with_system(launcher_, url));
    return reply(kBrowserAtReply, "happy", url);
  }

  base::Result<DesktopReply> act(const OpenApp& a) {
    const std::string program = TRY(launch_named_app(launcher_, a.app));
    return reply(kLaunchedReply, "proud", program);
  }

  base::Result<DesktopReply> act(const OpenSpotify&) {
    // A successful launch reports the program's name. Otherwise the "spotify:" link goes through
    // the system opener and the reply names "Spotify".
    if (auto program = launch_named_app(launcher_, "spotify")) return reply(kOpenedReply, "happy", *program);
    TRY(open_with_system(launcher_, "spotify:"));
    return reply(kOpenedReply, "happy", "Spotify");
  }

  base::Result<DesktopReply> act(const SpotifySearch& a) {
    const std::string encoded = encode_spotify_query(a.query);
    (void)launch_named_app(launcher_, "spotify");  // the link below starts it too when this fails
    // The app link is tried first and the web search is the fallback; only a failure of the web
    // search reaches the user as an error.
    if (!open_with_system(launcher_, "spotify:search:" + encoded)) {
      TRY(open_with_system(launcher_, ctx_.settings.spotify_web_base_url + "/search/" + encoded));
    }
    return reply(kSpotifySearchReply, "excited", a.query);
  }

  // Launches or focuses the app, but still returns the error that transport controls are
  // unsupported here.
  base::Result<DesktopReply> act(const SpotifyPlayPause&) {
    (void)launch_named_app(launcher_, "spotify");
    (void)open_with_system(launcher_, "spotify:");
    return base::fail(base::ErrorKind::invalid, std::string(kTransportControls));
  }
  base::Result<DesktopReply> act(const SpotifyNext&) {
    return base::fail(base::ErrorKind::invalid, std::string(kTransportControls));
  }
  base::Result<DesktopReply> act(const SpotifyPrevious&) {
    return base::fail(base::ErrorKind::invalid, std::string(kTransportControls));
  }

  base::Result<DesktopReply> act(const OpenCalendarApp&) {
    const std::string program = TRY(launch_named_app(launcher_, "calendar"));
    return reply(kCalendarAppReply, "curious", program);
  }

  base::Result<DesktopReply> act(const CreateCalendarEvent& a) {
    // The draft goes to home/Documents in a dedicated folder, created if needed. The file name
    // carries the local time to the second.
    const fs::path folder = TRY(home()) / "Documents" / "Tavizo Calendar";
    TRY(make_folder(folder));
    const models::Instant now = clock_.now();
    const std::string name = "tavizo-event-" + local_stamp(now, "%Y%m%d-%H%M%S") + ".ics";
    const fs::path draft = TRY(
        base::create_file_exclusively(folder / name, calendar_draft_text(a, clock_, now, ctx_.settings.maker_domain)));
    TRY(open_path_with_system(launcher_, draft.string()));
    base::info("calendar draft/open result: {}", draft.string());
    // The start is shown in local time, and the duration is clamped again as it is in the draft.
    return reply(kDraftReply, "focused", a.title, local_stamp(a.start, "%Y-%m-%d %H:%M"),
                 clamp_duration_minutes(a.duration_minutes));
  }

  base::Result<DesktopReply> act(const CalendarHelp&) { return reply(kHelpReply, "thinking"); }

  // A NUL would cut the path short at the system's edge, so that another file
  // than the one named is opened or written: refused like an unsafe target.
  static base::Status refuse_nul(std::string_view typed) {
    if (typed.find('\0') != std::string_view::npos)
      return base::fail(base::ErrorKind::invalid, std::string(kUnsafeTarget));
    return {};
  }

  base::Result<DesktopReply> act(const OpenPath& a) {
    // Checked before expanding, so no later step sees a path with a NUL.
    TRY(refuse_nul(a.path));
    const fs::path home_dir = TRY(home());
    const fs::path path = expand(a.path, home_dir);
    std::error_code ec;
    // Existence is tested before the home check, so a missing path outside home reports not-found.
    if (!fs::exists(path, ec)) return refuse(kPathNotFound, path.string());
    if (!is_allowed_user_path(path, home_dir)) return refuse(kOpenOutsideHome);
    TRY(open_path_with_system(launcher_, path.string()));
    return reply(kOpenedReply, "curious", path.string());
  }

  base::Result<DesktopReply> act(const WriteNote& a) {
    const std::string_view body = text::trim(a.text);
    if (body.empty()) return refuse(kEmptyNote);
    // The body is trimmed and must not be empty. note_folder picks Desktop, then Documents, then
    // home itself.
    const fs::path folder = note_folder(TRY(home()));
    TRY(make_folder(folder));
    // Note names use a UTC stamp, while calendar drafts use local time.
    const std::string name = "tavizo-note-" + utc_stamp(clock_.now(), "%Y%m%d-%H%M%S") + ".txt";
    const fs::path note = TRY(base::create_file_exclusively(folder / name, body));
    (void)open_path_with_system(launcher_, note.string());
    return reply(kNoteReply, "focused");
  }

  base::Result<DesktopReply> act(const ReplaceFile& a) {
    TRY(refuse_nul(a.path));
    const fs::path home_dir = TRY(home());
    const fs::path path = expand(a.path, home_dir);
    // The home check runs on the expanded path; write_target then resolves links for the actual
    // write.
    if (!is_allowed_user_path(path, home_dir)) return refuse(kEditOutsideHome);
    const fs::path target = TRY(write_target(path));
    TRY(base::write_file_atomically(target, a.content));
    return reply(kReplacedReply, "focused", path.string());
  }

  base::Result<DesktopReply> act(const AppendFile& a) {
    TRY(refuse_nul(a.path));
    const fs::path home_dir = TRY(home());
    const fs::path path = expand(a.path, home_dir);
    if (!is_allowed_user_path(path, home_dir)) return refuse(kEditOutsideHome);
    const fs::path target = TRY(write_target(path));
    // Adds a separating newline when the existing file does not end in one. Existing "a" plus
    // content "  b " gives "a\nb".
    std::string bytes;
    std::error_code ec;
    if (fs::exists(target, ec)) {
      // A file that is not valid UTF-8 stops the append before any byte is written.
      const std::string existing = TRY(read_text(target));
      if (!existing.empty() && existing.back() != '\n') bytes = "\n";
    }
    bytes += text::trim(a.content);
    TRY(base::append_to_file(target, bytes));
    return reply(kAppendedReply, "focused", path.string());
  }

  base::Result<DesktopReply> act(const CopyText& a) {
    if (text::is_blank(a.text)) return refuse(kEmptyCopy);
    TRY(launcher_.copy_to_clipboard(a.text));
    return reply(kCopiedReply, "proud");
  }

  // create_directories also succeeds when the folder already exists.
  static base::Status make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return base::fail(base::ErrorKind::io, ec.message());
    return {};
  }

  // Where a write lands: through links to the file they name (an allowed path
  // resolves inside home), so that a link stays a link.
  static base::Result<fs::path> write_target(const fs::path& path) {
    std::error_code ec;
    // An existing file resolves fully. Otherwise the parent is created and resolved, and the file
    // name is appended, so "~/new/x.txt" creates ~/new.
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
    const fs::path parent = path.parent_path();
    if (!parent.empty()) TRY(make_folder(parent));
    resolved = fs::canonical(parent, ec);
    if (ec) return base::fail(base::ErrorKind::io, ec.message());
    return resolved / path.filename();
  }

  static base::Result<std::string> read_text(const fs::path& path) {
    // O_CLOEXEC keeps the descriptor out of programs the launcher starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return base::fail(base::ErrorKind::io, std::error_code(errno, std::generic_category()).message());
    std::string content;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      // Interrupted reads are retried. errno is saved before close, since close may change it.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::close(fd);
        return base::fail(base::ErrorKind::io, std::error_code(error, std::generic_category()).message());
      }
      if (n == 0) break;
      content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!text::is_valid_utf8(content)) {
      return base::fail(base::ErrorKind::invalid, "file is not UTF-8 text: " + path.string());
    }
    return content;
  }

  // Local stamps go through the Clock, so the injected clock's zone decides them.
  std::string local_stamp(models::Instant at, const char* format) const {
    const std::tm tm = clock_.local_time(at);
    return format_tm(tm, format);
  }

  static std::string utc_stamp(models::Instant at, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return format_tm(tm, format);
  }

  static std::string format_tm(const std::tm& tm, const char* format) {
    char buf[64];
    // strftime returns 0 when the result exceeds 64 bytes, which yields an empty string.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
  }

  bool english_;
  const DesktopContext& ctx_;
  SystemLauncher& launcher_;
  const models::Clock& clock_;
};

// Basic iCalendar UTC form: 2026-04-07 02:00:00 UTC gives "20260407T020000Z".
std::string utc_ics(models::Instant at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  return std::string(buf, std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm));
}

std::optional<std::string> getenv_text(const char* name) {
  // An unset variable gives nothing, while a set but empty one gives an empty string.
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

DesktopContext system_desktop_context() {
  DesktopContext ctx;
  ctx.clock = &models::system_clock();
  ctx.launcher = &system_launcher();
  ctx.home_vars = HomeVariables{getenv_text("HOME"), getenv_text("USERPROFILE")};
  std::error_code ec;
  // The working directory is left empty when it cannot be read.
  ctx.working_dir = fs::current_path(ec);
  if (ec) ctx.working_dir.clear();
  const net::ServiceHosts& hosts = net::service_hosts();
  ctx.settings.browser_home_url = hosts.browser_home;
  ctx.settings.spotify_web_base_url = hosts.spotify_web;
  return ctx;
}

base::Result<DesktopReply> handle_computer_control_action(const ComputerControlAction& action,
                                                          const models::AppConfig& config,
                                                          const DesktopContext& context) {
  // Checked before constructing Executor, whose constructor dereferences both pointers.
  if (!context.launcher || !context.clock) return base::fail("desktop actions are not available");
  return Executor(config, context).run(action);
}

std::string calendar_draft_text(const CreateCalendarEvent& event, const models::Clock& clock, models::Instant now,
                                std::string_view maker_domain) {
  std::string summary = event.title;
  // CR and LF become spaces, so a title cannot end the SUMMARY line and start another property.
  for (char& c : summary) {
    if (c == '\n') c = ' ';
  }
  for (char& c : summary) {
    if (c == '\r') c = ' ';
  }
  const std::tm local = clock.local_time(now);
  char uid[32];
  // The UID is the local time of now to the second, joined with maker_domain.
  const std::string uid_stamp(uid, std::strftime(uid, sizeof uid, "%Y%m%d%H%M%S", &local));
  // DTEND is the start plus the clamped duration, e.g. 09:00 plus 90 minutes gives 10:30.
  const models::Instant end = event.start + std::chrono::minutes(clamp_duration_minutes(event.duration_minutes));
  std::string out;
  // Every line ends in CRLF, the line break iCalendar requires.
  const auto line = [&out](std::string_view s) {
    out += s;
    out += "\r\n";
  };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Tavizo//Revazad Evozir//EN");
  line("BEGIN:VEVENT");
  line("UID:tavizo-" + uid_stamp + "@" + std::string(maker_domain));
  line("DTSTAMP:" + utc_ics(now));
  line("DTSTART:" + utc_ics(event.start));
  line("DTEND:" + utc_ics(end));
  line("SUMMARY:" + summary);
  line("END:VEVENT");
  line("END:VCALENDAR");
  return out;
}

// Percent-encodes every byte except the unreserved set A–Z, a–z, 0–9 and "-._~". Multi-byte UTF-8
// is encoded byte by byte, so "é" gives "%C3%A9" and a space gives "%20".
std::string encode_spotify_query(std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : query) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble, then the low nibble, index the uppercase hex table.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// Desktop is preferred, then Documents, then home itself. An error while checking counts as "not a
// directory".
fs::path note_folder(const fs::path& home) {
  std::error_code ec;
  if (fs::is_directory(home / "Desktop", ec)) return home / "Desktop" / "Tavizo Notes";
  if (fs::is_directory(home / "Documents", ec)) return home / "Documents" / "Tavizo Notes";
  return home / "Tavizo Notes";
}

}  // namespace abilities
