#pragma once

#include <memory>

namespace spdlog {
class logger;
}

namespace shell {

inline constexpr const char* kLoggerName = "tavizo.shell";

// The shell's logger, registered with spdlog as "tavizo.shell". It starts with
// no sink, so it prints nothing until someone (the app, a test) adds one.
spdlog::logger& logger();

}  // namespace shell
