#pragma once

#include <string>
#include <string_view>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace desktop {

// The labels of a script dialog's buttons in the page's language ("en" or
// "id"; anything else reads as Indonesian, the app's default).
struct ScriptDialogLabels {
  std::string_view accept;
  std::string_view cancel;
};
ScriptDialogLabels script_dialog_labels(std::string_view language);

// The page's alert, confirm and prompt as a dialog of the app's own: titled
// "Tavizo", transient for `parent`, its buttons in the page's language. The
// page waits for it; the answer goes back when the user closes it. Returns
// false for a kind it does not answer (WebKit's own dialog then shows).
bool answer_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog, std::string_view language);

}  // namespace desktop
