/*
 * Routes the editing commands (undo, redo, cut, copy, paste, select all) to the widget that holds
 * the keyboard focus in the active top-level window. focusedWidget finds that widget. canPerform
 * and perform then check its type in the same order, a web view before an editable, so both agree
 * on which target answers. If there is no active window, or the focus is some other kind of
 * widget, canPerform returns false and perform does nothing.
 */
#include "platform/gtk/shell/GtkEditingTarget.h"

#include <webkit2/webkit2.h>

namespace tilewick {
namespace {

const char* webKitCommand(EditingCommand command) {
  switch (command) {
    case EditingCommand::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case EditingCommand::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case EditingCommand::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case EditingCommand::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case EditingCommand::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case EditingCommand::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  }
  // Reached only for a value that none of the cases name.
  return nullptr;
}

// GTK 3 entries keep no undo history.
bool editableTakes(EditingCommand command) {
  return command != EditingCommand::Undo && command != EditingCommand::Redo;
}

}  // namespace

// Dialogs need not belong to the application, so the active window is looked for among all
// top-level windows first.
GtkWidget* GtkEditingTarget::focusedWidget() const {
  GtkWindow* active = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) {
      active = GTK_WINDOW(item->data);
      break;
    }
  }
  // The list is new but its windows are not referenced, so only the list itself is freed.
  g_list_free(toplevels);
  // This is the fallback when no top-level window reports itself active; GTK gives the
  // application's most recently focused window.
  if (!active && application_) active = gtk_application_get_active_window(application_);
  if (!active) return nullptr;
  return gtk_window_get_focus(active);
}

bool GtkEditingTarget::canPerform(EditingCommand command) const {
  GtkWidget* focus = focusedWidget();
  if (!focus) return false;
  if (WEBKIT_IS_WEB_VIEW(focus)) return true;
  if (GTK_IS_EDITABLE(focus)) return editableTakes(command);
  return false;
}

void GtkEditingTarget::perform(EditingCommand command) {
  GtkWidget* focus = focusedWidget();
  if (!focus) return;
  if (WEBKIT_IS_WEB_VIEW(focus)) {
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), webKitCommand(command));
    return;
  }
  if (!GTK_IS_EDITABLE(focus)) return;
  GtkEditable* editable = GTK_EDITABLE(focus);
  switch (command) {
    case EditingCommand::Cut: gtk_editable_cut_clipboard(editable); break;
    case EditingCommand::Copy: gtk_editable_copy_clipboard(editable); break;
    case EditingCommand::Paste: gtk_editable_paste_clipboard(editable); break;
    // An end position of -1 means the end of the text, so the whole contents are selected.
    case EditingCommand::SelectAll: gtk_editable_select_region(editable, 0, -1); break;
    // These match editableTakes: canPerform already reports them unavailable for entries, so doing
    // nothing keeps the two consistent.
    case EditingCommand::Undo:
    case EditingCommand::Redo: break;
  }
}

}  // namespace tilewick
