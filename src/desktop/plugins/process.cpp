#include <dirent.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

namespace {

void restart(AppCore& core, const PluginCall& call) {
  if (core.options.argv.empty()) return call.reject("restart failed: the program's arguments are unknown");
  std::vector<char*> argv;
  for (auto& arg : core.options.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The new image must not inherit the X connection (its grab of the voice
  // shortcut would outlive us and block the new one), the database or the
  // webview's sockets.
  if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    // Kernels before 5.11: mark each open descriptor by hand.
    if (DIR* fds = opendir("/proc/self/fd")) {
      while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd >= 3 && fd != dirfd(fds)) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
      }
      closedir(fds);
    }
  }
  std::fflush(nullptr);
  // After an update the running image's file is the replaced one; start the
  // installed program instead.
  const std::string program = core.updater ? core.updater->restart_program().string() : "/proc/self/exe";
  execv(program.c_str(), argv.data());
  const int err = errno;
  call.reject(std::string("restart failed: ") + std::strerror(err));
}

void exit_app(AppCore& core, const PluginCall& call) {
  const auto& args = call.args;
  const auto code = args.is_object() && args.contains("code") && args["code"].is_number_integer()
                        ? args["code"].get<std::int64_t>()
                        : 0;
  core.exit_code = static_cast<int>(code & 0xff);
  call.responder->resolve("null");
  if (HostWindow* window = core.live_window())
    gtk_widget_destroy(GTK_WIDGET(window->gtk()));
  else
    gtk_main_quit();
}

constexpr OperationEntry<PluginHandler> kOperations[] = {
    {"restart", restart},
    {"exit", exit_app},
};

}  // namespace

// "plugin:process|…": restart in place, or end with an exit code.
void process_plugin(AppCore& core, const PluginCall& call) {
  run_operation(kOperations, core, call);
}

}  // namespace desktop
