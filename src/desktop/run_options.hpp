#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace desktop {

// How this run was started: the command line and the plugins it registers.
struct RunOptions {
  bool automation = false;           // WebKitWebDriver drives the window's own webview
  std::vector<std::string> argv;     // for a restart
  std::vector<std::string> plugins;  // registered shell plugins, in registration order
  // Benchmarks: report on standard error when the first bootstrap_voxa answer is sent.
  bool trace_startup = false;
  bool web_console = false;  // the page's console messages go to standard output
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

}  // namespace desktop
