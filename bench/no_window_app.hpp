#pragma once

// The app as the benchmarks' commands see it: no window, events dropped.

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/app_ports.hpp"

namespace bench_support {

class NoWindowApp final : public shell::App {
 public:
  shell::Window* main_window() override { return nullptr; }
  void emit(std::string_view, const nlohmann::json&) override {}
  base::Status register_global_shortcut(std::string_view, shell::ShortcutHandler) override { return {}; }
};

}  // namespace bench_support
