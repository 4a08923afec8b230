/*
 * Checks that text written through the desktop clipboard writer can be read back from the X
 * clipboard, both when it is written on the GTK thread and when a worker thread writes while the
 * main loop runs. Every test skips when GTK cannot open a display.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <thread>

#include "desktop/clipboard.hpp"

namespace {

// Needs an X display (the test runs under Xvfb); without one there is no
// clipboard to write to.
bool have_display() {
  // This is initialised once per test program, so the GTK setup and the writer installation happen
  // a single time, on the thread of the first caller.
  static const bool ready = [] {
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return false;
    desktop::install_clipboard_writer();  // this thread is GTK's
    return true;
  }();
  return ready;
}

std::string clipboard_text() {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // The call blocks until the clipboard owner answers. It yields null when there is no text, and
  // the returned copy must be freed with g_free.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

TEST(Clipboard, TextWrittenFromTheMainThreadCanBeReadBack) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(desktop::write_clipboard_text("first ✓"));
  EXPECT_EQ(clipboard_text(), "first ✓");
}

TEST(Clipboard, AWorkerThreadWritesThroughTheMainLoop) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  base::Status written = base::fail("not run");
  std::thread worker([&] {
    written = desktop::write_clipboard_text("from a worker");
    g_main_loop_quit(loop);
  });
  // The worker's write is carried out through this loop, so the loop has to run until the worker
  // quits it.
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(clipboard_text(), "from a worker");
}

}  // namespace
