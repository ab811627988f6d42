#pragma once

#include "platform/EditingTarget.h"

#include <gtk/gtk.h>

namespace tilewick {

// The focus widget of the active top-level window: a WebKitWebView takes the engine's editing
// commands, a GtkEditable (the entry of a dialog) its clipboard and selection operations.
class GtkEditingTarget : public EditingTarget {
 public:
  explicit GtkEditingTarget(GtkApplication* application) : application_(application) {}

  bool canPerform(EditingCommand command) const override;
  void perform(EditingCommand command) override;

 private:
  GtkWidget* focusedWidget() const;

  GtkApplication* application_;
};

}  // namespace tilewick
