#include "desktop/router.hpp"

#include <algorithm>
#include <optional>

#include "desktop/core.hpp"
#include "desktop/permissions.hpp"
#include "desktop/plugins/plugin.hpp"
#include "desktop/responder.hpp"
#include "shell/freed_memory.hpp"

namespace desktop {

namespace {

// The request's arguments move on into the call (a file's whole text, say).
void route_plugin(AppCore& core, const PluginCommand& command, BridgeRequest& request,
                  const std::shared_ptr<shell::Responder>& responder) {
  const bool optional =
      std::find(std::begin(kPluginOrder), std::end(kPluginOrder), command.module) != std::end(kPluginOrder);
  if (optional && !core.registered(command.module))
    return responder->reject(request.cmd + " is not available: plugin not registered");
  const PluginHandler* handle = find_plugin(command.module);
  if (!handle) return responder->reject(request.cmd + " is not supported by this shell");
  (*handle)(core, PluginCall{request.cmd, command.module, command.operation, std::move(request.args), responder});
}

void run_app_command(shell::Dispatcher& dispatcher, const BridgeRequest& request,
                     const std::shared_ptr<shell::Responder>& responder) {
  try {
    if (!dispatcher.dispatch(request.cmd, request.args, responder))
      responder->reject("Command " + request.cmd + " not found");
  } catch (const std::exception& error) {
    responder->reject(request.cmd + " failed: " + error.what());
  } catch (...) {
    responder->reject(request.cmd + " failed");
  }
}

}  // namespace

void handle_request(AppCore& core, BridgeRequest request) {
  const std::weak_ptr<AppCore> weak = core.weak_from_this();
  std::shared_ptr<shell::Responder> responder = std::make_shared<PageResponder>(
      [weak](std::string script) {
        if (auto alive = weak.lock()) alive->post_script(std::move(script));
      },
      request.page, request.id, request.cmd,
      [weak](std::string& body) -> std::optional<std::string> {
        if (auto alive = weak.lock()) return alive->stash_answer(std::move(body));
        return std::nullopt;
      },
      request.handoff
          ? PageResponder::Handoff([weak, page = request.page, id = request.id](bool ok, std::string& body) {
              auto alive = weak.lock();
              return alive && alive->hand_over(page, id, ok, body);
            })
          : PageResponder::Handoff());
  if (core.options.trace_startup && request.cmd == "bootstrap_voxa") {
    core.options.trace_startup = false;
    responder = std::make_shared<StartupTrace>(std::move(responder), core.options.started);
  }
  // An exception must not unwind into GTK's C frames (that ends the
  // process); the call fails with its text instead.
  const std::string cmd = request.cmd;
  try {
    route_request(core, std::move(request), responder);
  } catch (const std::exception& error) {
    responder->reject(cmd + " failed: " + error.what());
  } catch (...) {
    responder->reject(cmd + " failed");
  }
}

void route_request(AppCore& core, BridgeRequest request, const std::shared_ptr<shell::Responder>& responder) {
  const auto decision = check_command(core.context.permissions, request.cmd, core.context.window.label, true);
  switch (decision.verdict) {
    case GateVerdict::denied:
      responder->reject(decision.message);
      return;
    case GateVerdict::app_command:
      if (core.dispatcher && core.command_thread && core.dispatcher->runs_inline(request.cmd)) {
        // A store command: off the main loop, after the ones that came before it.
        // The request moves along whole: an import's text is not copied.
        core.command_thread->post([dispatcher = core.dispatcher, request = std::move(request), responder]() mutable {
          BridgeRequest taken = std::move(request);
          run_app_command(*dispatcher, taken, responder);
          // A command over the whole state built large buffers; with the
          // request (an import's text) they are free now: hand them back.
          const bool large = shell::builds_whole_state_copies(taken.cmd);
          taken = BridgeRequest{};
          if (large) shell::return_free_memory();
        });
        return;
      }
      if (!core.dispatcher || !core.dispatcher->dispatch(request.cmd, request.args, responder))
        responder->reject("Command " + request.cmd + " not found");
      return;
    case GateVerdict::allowed: {
      auto command = parse_plugin_command(request.cmd);
      if (!command) {
        responder->reject("Command " + request.cmd + " not allowed by ACL");
        return;
      }
      route_plugin(core, *command, request, responder);
      return;
    }
  }
}

}  // namespace desktop
