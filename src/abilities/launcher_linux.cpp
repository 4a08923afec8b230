/*
 * Implements SystemLauncher for Linux by starting programs directly with execve or posix_spawn,
 * with no shell in between. find_program resolves a name the way a PATH search does.
 * spawn_detached double-forks so the program runs in its own session and is not our child, and
 * learns of a failed exec through a close-on-exec pipe. run_with_input writes text to a helper's
 * standard input and returns its exit status. LinuxLauncher wires these into the port; its
 * clipboard uses an injected writer when set, else the first installed helper.
 */
#include "abilities/launcher_linux.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/environment.hpp"

namespace abilities {

namespace {

std::string system_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

std::unexpected<base::Error> system_failure(int error) {
  return base::fail(base::ErrorKind::io, system_text(error));
}

// A directory with a matching name is skipped, since only a regular file that access() reports
// executable counts.
bool is_executable_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// An empty argv, an empty program name or any NUL byte cannot reach execve unchanged, so these are
// refused.
bool argv_is_literal(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return false;
  for (const std::string& a : argv) {
    if (a.find('\0') != std::string::npos) return false;
  }
  return true;
}

// The pointers borrow argv's strings, so argv must outlive the array; the final null ends the list
// for exec.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// In a child after fork(): only async-signal-safe calls from here on.
[[noreturn]] void exec_child(const char* path, char* const* argv, char* const* env, int devnull, int report) {
  sigset_t none;
  sigemptyset(&none);
  // Blocked signals and ignored dispositions would survive execve, so both are reset to defaults
  // before standard I/O is pointed at /dev/null.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  ::dup2(devnull, STDIN_FILENO);
  ::dup2(devnull, STDOUT_FILENO);
  ::dup2(devnull, STDERR_FILENO);
  // Our own descriptors (the database, sockets) are not the program's business.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, env);
  // Reached only when execve failed. The report pipe closes only on a successful exec, so errno
  // still reaches the parent, and _exit(127) ends the child without our exit handlers.
  const int error = errno;
  [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

// With PATH "/opt/bin::/usr/bin", the search checks /opt/bin/x, ./x and /usr/bin/x in that order.
// An unset or empty PATH uses the three default directories, and a name holding "/" is checked as
// given.
std::string find_program(std::string_view program) {
  if (program.empty()) return {};
  const std::string name(program);
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : std::string();
  const char* path_var = std::getenv("PATH");
  const std::string_view search = path_var && *path_var ? path_var : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = search.find(':', start);
    std::string dir(search.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return {};
}

base::Status spawn_detached(const std::vector<std::string>& argv) {
  if (!argv_is_literal(argv)) return base::fail(base::ErrorKind::invalid, std::string(kUnsafeTarget));
  const std::string path = find_program(argv.front());
  if (path.empty()) return system_failure(ENOENT);
  std::vector<char*> args = c_argv(argv);
  // Made before the fork: the child may only make async-signal-safe calls.
  const std::vector<char*> env = base::environment_for_programs();

  Fd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devnull.get() < 0) return system_failure(errno);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return system_failure(errno);
  Fd report_read(fds[0]), report_write(fds[1]);

  // The middle child starts a new session, forks the program and exits at once. The waitpid below
  // reaps it, and the orphaned program is never ours to reap. If the second fork fails, the middle
  // child writes that errno to the report pipe.
  const pid_t middle = ::fork();
  if (middle < 0) return system_failure(errno);
  if (middle == 0) {
    ::setsid();
    const pid_t program = ::fork();
    if (program == 0) exec_child(path.c_str(), args.data(), env.data(), devnull.get(), report_write.get());
    if (program < 0) {
      const int error = errno;
      [[maybe_unused]] ssize_t n = ::write(report_write.get(), &error, sizeof error);
    }
    ::_exit(0);
  }
  // Our write end must close here, or the read below would never see end of file once the
  // program's copy closes at exec.
  report_write.reset();
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The report pipe closes at the program's exec; an error number comes first
  // when it could not start.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  // A full int means exec or the second fork failed; EACCES, for example, becomes an io error with
  // the system's text. End of file means the program started, and the middle child's exit status
  // is not used.
  if (got == static_cast<ssize_t>(sizeof error)) return system_failure(error);
  return {};
}

// Returns the helper's exit status, or 128 plus the signal number if it was killed (signal 9 gives
// 137). A send error other than EINTR stops writing but is reported only after the helper is
// reaped.
base::Result<int> run_with_input(const std::vector<std::string>& argv, std::string_view input) {
  if (!argv_is_literal(argv)) return base::fail(base::ErrorKind::invalid, std::string(kUnsafeTarget));
  const std::string path = find_program(argv.front());
  if (path.empty()) return system_failure(ENOENT);
  std::vector<char*> args = c_argv(argv);

  // A socket rather than a pipe, so that a helper that quits early gives us
  // EPIPE instead of a SIGPIPE that would end the whole app.
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return system_failure(errno);
  Fd ours(sv[0]), theirs(sv[1]);
  Fd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devnull.get() < 0) return system_failure(errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, devnull.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, devnull.get(), STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const std::vector<char*> env = base::environment_for_programs();
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself rather than setting errno.
  if (spawned != 0) return system_failure(spawned);
  // After this the helper holds the only other end, so closing ours once the input is sent gives
  // it end of file.
  theirs.reset();

  int write_error = 0;
  for (std::size_t sent = 0; sent < input.size();) {
    const ssize_t n = ::send(ours.get(), input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      write_error = errno;
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  ours.reset();
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) return system_failure(errno);
  if (write_error != 0) return system_failure(write_error);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool LinuxLauncher::has_program(std::string_view program) const {
  return !find_program(program).empty();
}

base::Status LinuxLauncher::spawn(const std::vector<std::string>& argv) {
  return spawn_detached(argv);
}

base::Status LinuxLauncher::open(const std::string& target) {
  if (target.empty() || target.starts_with('-')) {
    return base::fail(base::ErrorKind::invalid, std::string(kUnsafeTarget));
  }
  // gio is used only when xdg-open is missing and gio is present. Otherwise xdg-open is tried
  // anyway, and its absence comes back as ENOENT; a NUL byte is refused inside spawn_detached.
  if (!has_program("xdg-open") && has_program("gio")) return spawn_detached({"gio", "open", target});
  return spawn_detached({"xdg-open", target});
}

void LinuxLauncher::set_clipboard_writer(ClipboardWriter writer) {
  std::lock_guard lock(mutex_);
  clipboard_ = std::move(writer);
}

// The writer is copied under the lock and called outside it, so set_clipboard_writer never waits
// for a slow write. Without a writer, wl-copy comes first only under Wayland, then xclip, then
// xsel. Only the first installed helper runs, and a nonzero exit fails without trying the next.
base::Status LinuxLauncher::copy_to_clipboard(const std::string& text) {
  ClipboardWriter writer;
  {
    std::lock_guard lock(mutex_);
    writer = clipboard_;
  }
  if (writer) return writer(text);

  std::vector<std::vector<std::string>> helpers;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) helpers.push_back({"wl-copy"});
  helpers.push_back({"xclip", "-selection", "clipboard", "-in"});
  helpers.push_back({"xsel", "--clipboard", "--input"});
  for (const auto& helper : helpers) {
    if (!has_program(helper.front())) continue;
    const int status = TRY(run_with_input(helper, text));
    if (status != 0) {
      return base::fail(base::ErrorKind::io,
                        helper.front() + " could not fill the clipboard (exit status " + std::to_string(status) + ")");
    }
    return {};
  }
  return base::fail(base::ErrorKind::not_found, "no clipboard program found (wl-copy, xclip or xsel)");
}

// One shared instance, created on the first call; its mutex guards the clipboard writer.
LinuxLauncher& system_launcher() {
  static LinuxLauncher launcher;
  return launcher;
}

}  // namespace abilities
