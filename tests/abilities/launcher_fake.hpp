/*
 * Stands in for SystemLauncher in tests. Each call is appended to a public log before success is
 * decided, so failed calls are recorded too. Tests fill installed, failing_open_prefixes and
 * clipboard_fails beforehand to choose which calls fail, then read spawned, opened and copied
 * afterwards.
 */
#pragma once

// A SystemLauncher that starts nothing: it records what it was asked and fails
// where a test says so.

#include <set>
#include <string>
#include <vector>

#include "abilities/launcher.hpp"

namespace testing_support {

class FakeLauncher final : public abilities::SystemLauncher {
 public:
  bool has_program(std::string_view program) const override { return installed.contains(std::string(program)); }

  base::Status spawn(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    // Only argv.front() is checked against installed, so argv must hold at least one element.
    if (!installed.contains(argv.front())) return base::fail(base::ErrorKind::io, "No such file or directory");
    return {};
  }

  base::Status open(const std::string& target) override {
    opened.push_back(target);
    for (const std::string& prefix : failing_open_prefixes) {
      if (target.starts_with(prefix)) return base::fail(base::ErrorKind::io, "no handler for " + prefix);
    }
    return {};
  }

  base::Status copy_to_clipboard(const std::string& text) override {
    copied.push_back(text);
    if (clipboard_fails) return base::fail(base::ErrorKind::io, "clipboard unavailable");
    return {};
  }

  std::set<std::string> installed;
  std::vector<std::string> failing_open_prefixes;
  bool clipboard_fails = false;

  std::vector<std::vector<std::string>> spawned;
  std::vector<std::string> opened;
  std::vector<std::string> copied;
};

}  // namespace testing_support
