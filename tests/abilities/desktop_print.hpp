/*
 * Lets GoogleTest print a ComputerControlAction as its name plus whichever known fields the
 * alternative has. It does this through requires-expressions, so a new action with a field of one
 * of these names prints without changes here. Argument-dependent lookup finds the function in the
 * action's namespace.
 */
#pragma once

// Readable desktop actions in test failure messages.

#include <ostream>
#include <variant>

#include "abilities/desktop_action.hpp"

namespace abilities {

inline void PrintTo(const ComputerControlAction& action, std::ostream* os) {
  *os << action_name(action);
  std::visit(
      [os](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (requires { a.url; }) {
          // url is either a plain string or an optional, and an unset one prints "(none)".
          if constexpr (std::is_same_v<decltype(a.url), std::string>) {
            *os << " url=" << a.url;
          } else {
            *os << " url=" << a.url.value_or("(none)");
          }
        }
        if constexpr (requires { a.app; }) *os << " app=" << a.app;
        if constexpr (requires { a.query; }) *os << " query=" << a.query;
        if constexpr (requires { a.path; }) *os << " path=" << a.path;
        if constexpr (requires { a.content; }) *os << " content=" << a.content;
        if constexpr (requires { a.text; }) *os << " text=" << a.text;
        if constexpr (std::is_same_v<T, CreateCalendarEvent>) {
          *os << " start=" << std::chrono::duration_cast<std::chrono::seconds>(a.start.time_since_epoch()).count()
              << " minutes=" << a.duration_minutes << " title=" << a.title;
        }
      },
      action);
}

}  // namespace abilities
