#pragma once

#include <stdexcept>
#include <utility>

#include "desktop/context.hpp"

// The app context built from the embedded configuration, once for the test program.
inline const desktop::AppContext& built_in_context() {
  static const desktop::AppContext context = [] {
    auto built = desktop::build_context_on_thread();
    if (!built.context) throw std::runtime_error(built.context.error().text);
    return std::move(*built.context);
  }();
  return context;
}
