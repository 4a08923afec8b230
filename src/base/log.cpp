/*
 * Every record is redacted, passed to one spdlog logger at info level, and delivered by a single
 * sink to whichever callback is installed at that moment. A function-local static Facade holds the
 * sink, the logger and the registered secrets. Redaction replaces registered secrets first, then
 * masks the token after each "bearer ". LogCapture swaps in a collecting callback and puts back
 * the one it replaced when it is destroyed, so overlapping captures must end in the reverse order
 * of their creation.
 */
#include "base/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace base {

namespace {

// spdlog does the thread-safe hand-over; our one sink forwards to the callback.
class CallbackSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void set(LogSink sink) {
    std::lock_guard guard(callback_mutex_);
    callback_ = std::move(sink);
  }
  // Hands back the callback it replaced: set_log_sink returns it, and LogCapture later restores
  // it.
  LogSink swap(LogSink sink) {
    std::lock_guard guard(callback_mutex_);
    std::swap(callback_, sink);
    return sink;
  }

 protected:
  // The callback is copied under the lock and run outside it, so a concurrent swap never waits on
  // a running callback. Any level but warn arrives as info.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    LogSink callback;
    {
      std::lock_guard guard(callback_mutex_);
      callback = callback_;
    }
    if (!callback) return;
    callback(LogRecord{msg.level == spdlog::level::warn ? LogLevel::warn : LogLevel::info,
                       std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  std::mutex callback_mutex_;
  LogSink callback_;
};

struct Facade {
  std::shared_ptr<CallbackSink> sink = std::make_shared<CallbackSink>();
  std::shared_ptr<spdlog::logger> logger;
  std::mutex secrets_mutex;
  std::vector<std::string> secrets;

  Facade() {
    logger = std::make_shared<spdlog::logger>("tavizo", sink);
    logger->set_level(spdlog::level::info);
  }
};

Facade& facade() {
  static Facade instance;
  return instance;
}

bool is_token_char(char c) {
  return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '"' && c != '\'' && c != ',' && c != ';';
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Masks the token after every "bearer " (ASCII case ignored).
std::string mask_bearer(std::string text) {
  static constexpr std::string_view kWord = "bearer ";
  std::size_t pos = 0;
  while (pos + kWord.size() <= text.size()) {
    bool hit = true;
    for (std::size_t i = 0; i < kWord.size(); ++i) {
      if (ascii_lower(text[pos + i]) != kWord[i]) {
        hit = false;
        break;
      }
    }
    if (!hit) {
      ++pos;
      continue;
    }
    const std::size_t start = pos + kWord.size();
    std::size_t end = start;
    while (end < text.size() && is_token_char(text[end])) ++end;
    // Example: "auth: Bearer abc.123, x" becomes "auth: Bearer [redacted], x"; a "bearer "
    // followed by another space masks nothing.
    if (end > start) text.replace(start, end - start, "[redacted]");
    pos = start + 1;
  }
  return text;
}

}  // namespace

void register_secret(std::string_view secret) {
  // Short values are ignored, and a value already registered is not added twice.
  if (secret.size() < 4) return;
  auto& f = facade();
  std::lock_guard guard(f.secrets_mutex);
  for (const auto& known : f.secrets) {
    if (known == secret) return;
  }
  f.secrets.emplace_back(secret);
}

std::string redact(std::string_view text) {
  std::string out(text);
  {
    auto& f = facade();
    std::lock_guard guard(f.secrets_mutex);
    for (const auto& secret : f.secrets) {
      for (std::size_t pos = out.find(secret); pos != std::string::npos; pos = out.find(secret, pos)) {
        out.replace(pos, secret.size(), "[redacted]");
        // Skips the 10 characters of "[redacted]". A secret such as "dact" occurs inside the
        // replacement and would otherwise match there again without end.
        pos += 10;
      }
    }
  }
  return mask_bearer(std::move(out));
}

void log(LogLevel level, std::string_view text) {
  const std::string safe = redact(text);
  // The text goes in as an argument, so braces inside it are never read as format fields.
  facade().logger->log(level == LogLevel::warn ? spdlog::level::warn : spdlog::level::info, "{}", safe);
}

LogSink set_log_sink(LogSink sink) {
  return facade().sink->swap(std::move(sink));
}

struct LogCapture::Shared {
  mutable std::mutex mutex;
  std::vector<LogRecord> records;
};

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
  previous_ = set_log_sink([shared = shared_](const LogRecord& record) {
    std::lock_guard guard(shared->mutex);
    shared->records.push_back(record);
  });
}

LogCapture::~LogCapture() {
  set_log_sink(std::move(previous_));
}

std::vector<LogRecord> LogCapture::records() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->records;
}

std::vector<std::string> LogCapture::warnings() const {
  std::vector<std::string> out;
  for (const auto& record : records()) {
    if (record.level == LogLevel::warn) out.push_back(record.text);
  }
  return out;
}

}  // namespace base
