#pragma once

// One desktop action the user asked for in a chat message: built by the
// recogniser, carried by the chat command to the blocking pool, run by the
// executor. A plain value; the absence of a command is std::nullopt, never a
// variant of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "models/clock.hpp"

namespace abilities {

struct OpenUrl {
  std::string url;
  bool operator==(const OpenUrl&) const = default;
};
struct OpenBrowser {
  std::optional<std::string> url;
  bool operator==(const OpenBrowser&) const = default;
};
struct OpenApp {
  std::string app;  // an app key, or any name given in the explicit form
  bool operator==(const OpenApp&) const = default;
};
struct OpenSpotify {
  bool operator==(const OpenSpotify&) const = default;
};
struct SpotifySearch {
  std::string query;
  bool operator==(const SpotifySearch&) const = default;
};
struct SpotifyPlayPause {
  bool operator==(const SpotifyPlayPause&) const = default;
};
struct SpotifyNext {
  bool operator==(const SpotifyNext&) const = default;
};
struct SpotifyPrevious {
  bool operator==(const SpotifyPrevious&) const = default;
};
struct OpenCalendarApp {
  bool operator==(const OpenCalendarApp&) const = default;
};
struct CreateCalendarEvent {
  models::Instant start;               // UTC, whole seconds
  std::int64_t duration_minutes = 60;  // always 5..1440
  std::string title;
  bool operator==(const CreateCalendarEvent&) const = default;
};
struct CalendarHelp {
  bool operator==(const CalendarHelp&) const = default;
};
struct OpenPath {
  std::string path;  // as typed
  bool operator==(const OpenPath&) const = default;
};
struct WriteNote {
  std::string text;
  bool operator==(const WriteNote&) const = default;
};
struct ReplaceFile {
  std::string path;
  std::string content;
  bool operator==(const ReplaceFile&) const = default;
};
struct AppendFile {
  std::string path;
  std::string content;
  bool operator==(const AppendFile&) const = default;
};
struct CopyText {
  std::string text;
  bool operator==(const CopyText&) const = default;
};

// The alternatives' order is the tag order (index() gives the tag).
using ComputerControlAction = std::variant<OpenUrl, OpenBrowser, OpenApp, OpenSpotify, SpotifySearch, SpotifyPlayPause,
                                           SpotifyNext, SpotifyPrevious, OpenCalendarApp, CreateCalendarEvent,
                                           CalendarHelp, OpenPath, WriteNote, ReplaceFile, AppendFile, CopyText>;

// The variant's name, for logs and test messages.
const char* action_name(const ComputerControlAction& action);

// The companion's answer to a desktop action that ran.
struct DesktopReply {
  std::string reply;
  std::string emotion;
  bool operator==(const DesktopReply&) const = default;
};

}  // namespace abilities
