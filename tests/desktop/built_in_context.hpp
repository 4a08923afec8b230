#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "desktop/bridge.hpp"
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

// A page's call as the bridge hands it on: call 1 of page "page".
inline desktop::BridgeRequest request(std::string cmd, nlohmann::json args) {
  desktop::BridgeRequest r;
  r.id = 1;
  r.page = "page";
  r.cmd = std::move(cmd);
  r.args = std::move(args);
  return r;
}
