#pragma once

// The app's state over a large store, as the benchmarks' commands see it: no
// window, the default model settings, the store's fixed clock.

#include <memory>

#include "bench_store.hpp"
#include "no_window_app.hpp"
#include "shell/app_state.hpp"

namespace bench_support {

struct StoreApp {
  Store store;
  NoWindowApp app;
  std::unique_ptr<shell::AppState> state;

  StoreApp(int messages, int memories)
      : store(messages, memories),
        state(std::make_unique<shell::AppState>(std::move(store.conn), ai::AiConfig{}, store.clock)) {}
};

}  // namespace bench_support
