/*
 * Tests the logging front end: a message is formatted from its pattern and arguments, reaches a
 * sink only while a LogCapture is alive, and has registered secrets and bearer tokens masked
 * first. Each test opens its capture after any setup calls, so only the calls it makes afterwards
 * are recorded.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Log, QuietWithoutASinkAndCapturedWithOne) {
  // Sent before any capture exists, so the size check below counts only the two later calls.
  base::warn("nobody hears this");  // no sink: nothing happens, nothing fails
  base::LogCapture capture;
  base::warn("LLM request failed, using fallback. reason={}", "timeout");
  base::info("plain {}", 1);
  ASSERT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.records()[0],
            (base::LogRecord{base::LogLevel::warn, "LLM request failed, using fallback. reason=timeout"}));
  EXPECT_EQ(capture.records()[1], (base::LogRecord{base::LogLevel::info, "plain 1"}));
  // warnings() keeps only warn-level texts, so the info record above is left out.
  EXPECT_EQ(capture.warnings(), std::vector<std::string>{"LLM request failed, using fallback. reason=timeout"});
}

TEST(Log, KeysAndAuthorizationValuesNeverReachASink) {
  // Registration holds for the whole process, so every later sink sees this secret masked.
  base::register_secret("sk-test-0123456789");
  // The last case checks this: "grab the tab" contains "ab" twice and still comes through
  // unchanged.
  base::register_secret("ab");  // too short to mask safely: ignored
  struct Case {
    std::string in;
    std::string out;
  };
  // Bearer tokens are masked whatever their case and without being registered, and a closing quote
  // after a token is kept.
  const Case cases[] = {
      {"key sk-test-0123456789 in text", "key [redacted] in text"},
      {"sk-test-0123456789sk-test-0123456789", "[redacted][redacted]"},
      {"Authorization: Bearer abc.def-123 sent", "Authorization: Bearer [redacted] sent"},
      {"authorization: bearer xyz", "authorization: bearer [redacted]"},
      {"header \"Bearer tok\"", "header \"Bearer [redacted]\""},
      {"grab the tab", "grab the tab"},
  };
  base::LogCapture capture;
  // Each input is passed as the format pattern itself and has no placeholders.
  for (const auto& c : cases) base::warn(c.in);
  const auto got = capture.warnings();
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], std::string(cases[i].out)) << cases[i].in;
  }
}

}  // namespace
