#pragma once

#include <memory>

#include "desktop/bridge.hpp"
#include "shell/dispatcher.hpp"

namespace desktop {

struct AppCore;

// The command router: one request of the page, past the permission gate, to
// the program's commands (the dispatcher) or to a shell plugin. Every request
// is answered exactly once through its PageResponder. Main thread; the
// synchronous commands then run on the command thread, the others where
// their module puts them.
void handle_request(AppCore& core, BridgeRequest request);

// The same with the reply channel given (tests and wrappers).
void route_request(AppCore& core, BridgeRequest request, const std::shared_ptr<shell::Responder>& responder);

}  // namespace desktop
