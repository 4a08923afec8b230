/*
 * Gives the shell logger, built once on the first call: it reuses a logger already registered
 * under that name, or else creates and registers one.
 */
#include "shell/logger.hpp"

#include <spdlog/spdlog.h>

namespace shell {

spdlog::logger& logger() {
  static const std::shared_ptr<spdlog::logger> instance = [] {
    if (auto existing = spdlog::get(kLoggerName)) return existing;
    auto made = std::make_shared<spdlog::logger>(kLoggerName);
    spdlog::register_logger(made);
    return made;
  }();
  return *instance;
}

}  // namespace shell
