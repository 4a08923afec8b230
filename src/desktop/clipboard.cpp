#include "desktop/clipboard.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "abilities/launcher_linux.hpp"

namespace desktop {

namespace {

base::Status set_on_main_thread(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return base::fail(base::ErrorKind::not_found, "no display for the clipboard");
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return base::fail(base::ErrorKind::not_found, "no clipboard on this display");
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  // Hands the text to a clipboard manager, if the session has one; without
  // one it stays ours while the program runs.
  gtk_clipboard_store(clipboard);
  return {};
}

// The thread GTK runs on: the one that installed the writer.
std::atomic<std::thread::id> gtk_thread{};

struct ClipboardJob {
  std::string text;
  std::promise<base::Status> done;
};

gboolean run_job(gpointer data) {
  auto* job = static_cast<ClipboardJob*>(data);
  try {
    job->done.set_value(set_on_main_thread(job->text));
  } catch (...) {
    job->done.set_exception(std::current_exception());
  }
  return G_SOURCE_REMOVE;
}

void drop_job(gpointer data) {
  delete static_cast<ClipboardJob*>(data);
}

}  // namespace

base::Status write_clipboard_text(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(G_MAXINT))
    return base::fail(base::ErrorKind::invalid, "the text is too long for the clipboard");
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main) || std::this_thread::get_id() == gtk_thread.load()) return set_on_main_thread(text);
  auto* job = new ClipboardJob{text, {}};
  std::future<base::Status> done = job->done.get_future();
  // An idle source of the main context always runs on the loop's own thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, job, drop_job);
  g_source_attach(source, main);
  g_source_unref(source);
  // The loop may already have ended (the program is closing): do not wait for good.
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    return base::fail(base::ErrorKind::internal, "the clipboard did not answer");
  try {
    return done.get();
  } catch (const std::exception& error) {
    return base::fail(base::ErrorKind::internal, std::string("the clipboard failed: ") + error.what());
  }
}

void install_clipboard_writer() {
  gtk_thread.store(std::this_thread::get_id());
  abilities::system_launcher().set_clipboard_writer([](const std::string& text) { return write_clipboard_text(text); });
}

}  // namespace desktop
