#pragma once

// The logging facade: warning and information records for failures that have a
// fallback (a model call, a lookup, a desktop action). Quiet by default: records
// go nowhere until a sink is set (the app, a test). Every record passes through
// the redactor first, so no key, token or Authorization value reaches a sink.

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

enum class LogLevel { info, warn };

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string text;
  bool operator==(const LogRecord&) const = default;
};

using LogSink = std::function<void(const LogRecord&)>;

// Writes one record (after redaction) to the sink, if one is set.
void log(LogLevel level, std::string_view text);
inline void info(std::string_view text) {
  log(LogLevel::info, text);
}
inline void warn(std::string_view text) {
  log(LogLevel::warn, text);
}

template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  log(LogLevel::info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  log(LogLevel::warn, fmt::format(format, std::forward<Args>(args)...));
}

// Replaces the sink (an empty one makes the facade quiet again); returns the old one.
LogSink set_log_sink(LogSink sink);

// A secret (an API key) that must never appear in a record: every occurrence is
// replaced by "[redacted]". Values shorter than 4 bytes are ignored (they would
// mask ordinary words).
void register_secret(std::string_view secret);
// What a record's text becomes before it reaches a sink: registered secrets and
// the value after "Bearer " (any case) masked.
std::string redact(std::string_view text);

// Collects the records written while it lives (tests); restores the old sink.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // The texts of the warning records, in order.
  std::vector<std::string> warnings() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  LogSink previous_;
};

}  // namespace base
