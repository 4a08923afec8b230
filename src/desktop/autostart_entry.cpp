#include "desktop/autostart_entry.hpp"

#include <glib.h>

#include <system_error>

#include "base/files.hpp"

namespace desktop {

namespace fs = std::filesystem;

fs::path Autostart::entry() const {
  return config_dir / "autostart" / "tavizo.desktop";
}

namespace {

// Quotes one argument of an Exec line of a desktop entry. The quoting rule
// comes first; the value then goes through the string escapes of the file
// format, so a backslash ends up as four and a line break cannot end the line.
std::string exec_quote(const std::string& arg) {
  std::string quoted = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (const char c : quoted) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// A boolean key of the entry's main group; `fallback` when it is absent or not a boolean.
bool entry_flag(GKeyFile* file, const char* key, bool fallback) {
  GError* error = nullptr;
  const gboolean value = g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, &error);
  if (error) {
    g_error_free(error);
    return fallback;
  }
  return value != FALSE;
}

}  // namespace

base::Status Autostart::enable() const {
  std::error_code ec;
  fs::create_directories(entry().parent_path(), ec);
  if (ec) return base::fail(base::ErrorKind::io, "failed to enable autostart: " + ec.message());
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Tavizo\n"
      "Comment=Tavizo desktop companion\n"
      "Exec=" +
      exec_quote(executable.string()) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  if (auto written = base::write_file_atomically(entry(), text); !written)
    return base::fail_as(written.error(), "failed to enable autostart: " + written.error().text);
  return {};
}

base::Status Autostart::disable() const {
  std::error_code ec;
  fs::remove(entry(), ec);
  if (ec) return base::fail(base::ErrorKind::io, "failed to disable autostart: " + ec.message());
  return {};
}

bool Autostart::is_enabled() const {
  // Read the way the session starts entries: as a key file, so that
  // "Hidden = true", a comment or a key of another group count as the
  // desktop counts them. An entry that cannot be read does not start us.
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  const std::string path = entry().string();
  bool enabled = false;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error) &&
      g_key_file_has_group(file, G_KEY_FILE_DESKTOP_GROUP)) {
    // A user who switched the entry off in the desktop's settings keeps it off.
    enabled =
        !entry_flag(file, G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) && entry_flag(file, "X-GNOME-Autostart-enabled", true);
  }
  if (error) g_error_free(error);
  g_key_file_free(file);
  return enabled;
}

}  // namespace desktop
