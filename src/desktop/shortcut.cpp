/*
 * Parses shortcut text into modifiers and a key, grabs it system-wide through keybinder, and turns
 * each hold into one pressed and one released call of the handler. A press arrives on the main
 * thread in on_press, which marks the Binding as holding, reports pressed and starts a detached
 * thread. That thread opens its own X connection, polls the key until it is up, reports released
 * from itself and clears the flag. Bindings are owned by GlobalShortcuts and leaked when it is
 * destroyed, since a release thread may still point at one.
 */
#include "desktop/shortcut.hpp"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <keybinder.h>

// Xlib names a type `Status`, which is also the shell's result type.
#undef Status
#undef None

#include <chrono>
#include <thread>

namespace desktop {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

base::Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator acc;
  std::string key;
  size_t start = 0;
  while (start <= text.size()) {
    const auto plus = text.find('+', start);
    // Each token runs to the next '+' or the end and is lowered, so "Ctrl+Shift+F5" gives ctrl,
    // shift and f5; empty text, or a trailing or doubled '+', yields an empty token and fails.
    const auto part = lower(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    const bool last = plus == std::string_view::npos;
    if (part.empty()) return std::unexpected("couldn't parse shortcut `" + std::string(text) + "`: empty token");
    // Every token before the last must be a modifier; the last is the key.
    if (!last) {
      if (part == "alt" || part == "option")
        acc.shortcut.alt = true, acc.keybinder += "<Alt>";
      else if (part == "shift")
        acc.shortcut.shift = true, acc.keybinder += "<Shift>";
      else if (part == "ctrl" || part == "control")
        acc.shortcut.control = true, acc.keybinder += "<Control>";
      else if (part == "super" || part == "meta" || part == "cmd" || part == "command")
        acc.shortcut.super = true, acc.keybinder += "<Super>";
      else
        return std::unexpected("couldn't parse shortcut `" + std::string(text) + "`: unknown modifier " + part);
      start = plus + 1;
      continue;
    }
    key = part;
    break;
  }
  // Examples: "Alt+Space" gives <Alt>space with key "Space"; "ctrl+a" gives <Control>a with key
  // "A" and keysym "a"; "f5" gives key and keysym "F5".
  if (key == "space") {
    acc.shortcut.key = "Space";
    acc.keysym = "space";
  } else if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
    acc.shortcut.key = std::string(1, static_cast<char>(key[0] >= 'a' ? key[0] - 32 : key[0]));
    acc.keysym = key;
  } else if (key.size() >= 2 && key[0] == 'f' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    acc.shortcut.key = "F" + key.substr(1);
    acc.keysym = acc.shortcut.key;
  } else {
    return std::unexpected("couldn't parse shortcut `" + std::string(text) + "`: unknown key " + key);
  }
  acc.keybinder += acc.keysym;
  return acc;
}

struct GlobalShortcuts::Binding {
  Accelerator accelerator;
  shell::ShortcutHandler handler;
  std::string display_name;
  std::atomic<bool> holding{false};
};

namespace {

bool key_is_down(Display* display, KeyCode code) {
  char keys[32];
  XQueryKeymap(display, keys);
  // XQueryKeymap fills 256 bits, one per keycode: keycode 65 is bit 1 of byte 8.
  return (keys[code / 8] >> (code % 8)) & 1;
}

void on_press(const char*, void* data) {
  auto* binding = static_cast<GlobalShortcuts::Binding*>(data);
  if (binding->holding.exchange(true)) return;  // auto-repeat of a hold already running
  binding->handler(binding->accelerator.shortcut, shell::ShortcutState::pressed);
  std::thread([binding] {
    // A connection of its own: Xlib connections are not shared across threads here.
    Display* display = XOpenDisplay(binding->display_name.empty() ? nullptr : binding->display_name.c_str());
    if (display) {
      const KeySym sym = XStringToKeysym(binding->accelerator.keysym.c_str());
      const KeyCode code = XKeysymToKeycode(display, sym);
      while (code != 0 && key_is_down(display, code)) std::this_thread::sleep_for(std::chrono::milliseconds(8));
      XCloseDisplay(display);
    }
    // Released is reported from this thread, not the main one, so the handler sees both threads.
    binding->handler(binding->accelerator.shortcut, shell::ShortcutState::released);
    binding->holding = false;
  }).detach();
}

}  // namespace

GlobalShortcuts::GlobalShortcuts() = default;

GlobalShortcuts::~GlobalShortcuts() {
  // Unbinding first stops keybinder from delivering new presses to bindings that are about to be
  // abandoned.
  for (auto& binding : bindings_) keybinder_unbind(binding->accelerator.keybinder.c_str(), on_press);
  // A release thread may still hold a binding; the bindings outlive it by
  // being leaked at exit rather than freed under it.
  for (auto& binding : bindings_) (void)binding.release();
}

base::Status GlobalShortcuts::add(std::string_view accelerator, shell::ShortcutHandler handler) {
  auto parsed = TRY(parse_accelerator(accelerator));
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return std::unexpected("global-shortcut: global shortcuts need an X11 session");
  // keybinder_init runs once per process, on the first add that passes the display check.
  static bool initialised = false;
  if (!initialised) {
    keybinder_init();
    initialised = true;
  }
  auto binding = std::make_unique<Binding>();
  binding->accelerator = std::move(parsed);
  binding->handler = std::move(handler);
  // The release thread opens this same display by its name.
  binding->display_name = gdk_display_get_name(display);
  // On failure the unique_ptr frees the binding, so nothing is kept for a combination that was not
  // grabbed.
  if (!keybinder_bind(binding->accelerator.keybinder.c_str(), on_press, binding.get()))
    return std::unexpected("global-shortcut: failed to register " + std::string(accelerator) +
                           ": it is already taken by another program");
  bindings_.push_back(std::move(binding));
  return {};
}

}  // namespace desktop
