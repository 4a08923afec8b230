#pragma once

namespace spdlog {
class logger;
}

namespace net {

inline constexpr const char* kLoggerName = "tavizo.net";

// The network layer's logger, registered with spdlog as "tavizo.net". It starts
// with no sink, so it prints nothing until someone (the app, a test) adds one.
spdlog::logger& logger();

}  // namespace net
