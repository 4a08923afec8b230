/*
 * Implements "plugin:dialog|" with GTK: an info message box and native open and save choosers.
 * Each handler shows its dialog and returns; the reply is sent later from the dialog's "response"
 * signal through the call's shared Responder. For the choosers, a heap-allocated DialogJob carries
 * the scope, the responder and the options into the callback. That callback takes ownership of the
 * job, grants every picked path in the FsScope, and resolves with null, a single path or a list.
 */
#include <gtk/gtk.h>

#include <memory>

#include "desktop/core.hpp"
#include "desktop/plugins/args.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

// Shared pointers keep the scope and the responder alive until the dialog answers, after the call
// has returned.
struct DialogJob {
  std::shared_ptr<FsScope> scope;
  std::shared_ptr<shell::Responder> responder;
  // The operation name, "open" or "save"; the callback uses it to decide whether the picked file
  // becomes writable.
  std::string op;
  bool multiple = false;
  bool directory = false;
};

// Example: {"name":"Text","extensions":["txt","md"]} becomes a filter named "Text" with patterns
// *.txt and *.md. Non-object entries and non-string extensions are skipped, and a filter without
// extensions is still added.
void add_filters(GtkFileChooser* chooser, const json& args) {
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return;
  for (const auto& filter : args["filters"]) {
    if (!filter.is_object()) continue;
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, text_or(filter, "name").c_str());
    const auto extensions = filter.find("extensions");
    if (extensions != filter.end() && extensions->is_array())
      for (const auto& ext : *extensions)
        if (ext.is_string()) gtk_file_filter_add_pattern(gtk_filter, ("*." + ext.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the job released in choose, so it is freed however the callback returns.
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  json result = nullptr;
  // Cancelling or closing the chooser leaves the result null.
  if (response == GTK_RESPONSE_ACCEPT) {
    // GTK returns a newly allocated list of newly allocated strings; each string and then the list
    // are freed below.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    json paths = json::array();
    for (GSList* it = files; it; it = it->next) {
      auto* path = static_cast<char*>(it->data);
      // What the user picked becomes reachable: a picked folder with its
      // contents; a save target is the one file the page may write.
      job->scope->allow(path, job->directory, job->op == "save");
      paths.push_back(path);
      // Safe to free here, because push_back has already copied the string into the JSON array.
      g_free(path);
    }
    g_slist_free(files);
    // A multiple pick replies with the array; a single pick replies with the first path alone.
    if (!paths.empty()) result = job->multiple ? paths : paths.front();
  }
  // The replace handler substitutes invalid UTF-8 in file names instead of throwing during dump.
  job->responder->resolve(result.dump(-1, ' ', false, json::error_handler_t::replace));
  // Drops the chooser's reference from gtk_file_chooser_native_new, once the answer has been sent.
  g_object_unref(dialog);
}

void message(AppCore& core, const PluginCall& call) {
  GtkWindow* parent = core.live_window() ? core.window->gtk() : nullptr;
  const std::string text = text_or(call.args, "message");
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  if (call.args.is_object() && call.args.contains("title") && call.args["title"].is_string())
    gtk_window_set_title(GTK_WINDOW(dialog), call.args["title"].get<std::string>().c_str());
  // A heap copy of the shared_ptr travels through the gpointer; the handler takes it back into a
  // unique_ptr and frees it.
  auto* held = new std::shared_ptr<shell::Responder>(call.responder);
  g_signal_connect(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer p) {
        std::unique_ptr<std::shared_ptr<shell::Responder>> r(static_cast<std::shared_ptr<shell::Responder>*>(p));
        (*r)->resolve("true");
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      held);
  gtk_widget_show(dialog);
}

// The save and open choosers (portal-aware through GtkFileChooserNative).
void choose(AppCore& core, const PluginCall& call) {
  const std::string& op = call.operation;
  // Non-object arguments become an empty object, so the key lookups below see an object.
  const json a = call.args.is_object() ? call.args : json::object();
  GtkWindow* parent = core.live_window() ? core.window->gtk() : nullptr;
  auto job = std::make_unique<DialogJob>();
  job->scope = core.fs_scope;
  job->responder = call.responder;
  job->op = op;
  // multiple and directory apply only to open; for save both stay false.
  job->multiple = op == "open" && flag_or_false(a, "multiple");
  job->directory = op == "open" && flag_or_false(a, "directory");
  const auto action = op == "save"     ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : job->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text_or(a, "title");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent, action, op == "save" ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, job->multiple);
  if (op == "save") gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (a.contains("defaultPath") && a["defaultPath"].is_string()) {
    const std::string path = a["defaultPath"].get<std::string>();
    // An absolute defaultPath such as "/home/u/notes.txt" sets the folder to "/home/u"; only save
    // also suggests "notes.txt". A relative path is used only by save, as the suggested name.
    if (g_path_is_absolute(path.c_str())) {
      gchar* dir = g_path_get_dirname(path.c_str());
      gchar* base = g_path_get_basename(path.c_str());
      gtk_file_chooser_set_current_folder(fc, dir);
      if (op == "save") gtk_file_chooser_set_current_name(fc, base);
      g_free(dir);
      g_free(base);
    } else if (op == "save") {
      gtk_file_chooser_set_current_name(fc, path.c_str());
    }
  }
  add_filters(fc, a);
  // Ownership of the job passes to on_chooser_response, which frees it.
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), job.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// save and open share choose, which tells them apart by call.operation.
constexpr OperationEntry<PluginHandler> kOperations[] = {
    {"message", message},
    {"save", choose},
    {"open", choose},
};

}  // namespace

// "plugin:dialog|…": the message box and the file choosers.
void dialog_plugin(AppCore& core, const PluginCall& call) {
  run_operation(kOperations, core, call);
}

}  // namespace desktop
