/*
 * Shows the page's alert, confirm and prompt as a modal GTK message dialog and returns at once;
 * the answer reaches WebKit only when the user responds. answer_script_dialog builds the dialog,
 * takes a reference on the WebKit dialog and hands it, with the prompt's entry, to on_response in
 * a heap Pending. on_response writes the answer, closes and unrefs the WebKit dialog, and frees
 * both the Pending and the GTK widget.
 */
#include "desktop/script_dialog.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace desktop {

namespace {

constexpr const char* kTitle = "Tavizo";

struct Pending {
  WebKitScriptDialog* dialog;
  GtkWidget* entry;  // the prompt's field, else nullptr
};

void on_response(GtkDialog* widget, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Any response other than OK counts as refused, closing the window included, so a confirm then
  // answers false.
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(pending->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(pending->dialog, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // A cancelled prompt answers null: no text is set.
      if (accepted && pending->entry)
        webkit_script_dialog_prompt_set_text(pending->dialog, gtk_entry_get_text(GTK_ENTRY(pending->entry)));
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  // Closing lets the waiting page continue; the unref balances the ref taken when the dialog was
  // shown.
  webkit_script_dialog_close(pending->dialog);
  webkit_script_dialog_unref(pending->dialog);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(widget));
}

}  // namespace

ScriptDialogLabels script_dialog_labels(std::string_view language) {
  // Any other language, an empty one included, gets the Indonesian cancel label.
  if (language == "en") return {"OK", "Cancel"};
  return {"OK", "Batal"};
}

bool answer_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog, std::string_view language) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool asks = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  const ScriptDialogLabels labels = script_dialog_labels(language);
  const char* message = webkit_script_dialog_get_message(dialog);

  GtkWidget* widget = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", message ? message : "");
  gtk_window_set_title(GTK_WINDOW(widget), kTitle);
  gtk_window_set_role(GTK_WINDOW(widget), "tavizo-script-dialog");
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER_ON_PARENT);
  // The companion stays above other windows; its question must not hide behind it.
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  // An alert shows only the accept button; OK is the default response, so Enter answers every
  // kind.
  if (asks) gtk_dialog_add_button(GTK_DIALOG(widget), std::string(labels.cancel).c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(widget), std::string(labels.accept).c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);

  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    const char* initial = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(entry), initial ? initial : "");
    // Enter in the field triggers the default OK response and so submits the text.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(widget))), entry, FALSE, FALSE, 6);
    gtk_widget_show(entry);
  }

  // The reference keeps the WebKit dialog valid after this function returns, until on_response
  // releases it.
  auto* pending = new Pending{webkit_script_dialog_ref(dialog), entry};
  g_signal_connect(widget, "response", G_CALLBACK(on_response), pending);
  gtk_widget_show(widget);
  return true;
}

}  // namespace desktop
