#pragma once

namespace tilewick {

enum class EditingCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

// Whatever holds the keyboard focus of the client's active window: the page's web view, or a
// text field of an open dialog.
class EditingTarget {
 public:
  virtual ~EditingTarget() = default;
  // Whether the focused widget takes this command at all (a text field has no undo history).
  virtual bool canPerform(EditingCommand command) const = 0;
  virtual void perform(EditingCommand command) = 0;
};

}  // namespace tilewick
