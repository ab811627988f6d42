#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// A single-line text field shown below the informative text of an alert.
struct AlertTextField {
  std::string text;
  // Grey hint shown while the field is empty.
  std::string placeholder;
  // Caption shown before the field; none when empty.
  std::string label;
  // Width of the caption column, so that the fields of several rows line up; 0: as wide as
  // the caption needs.
  double labelWidth = 0;
  double width = 320;
  double height = 24;
};

// An application-modal alert: a window title, a bold message, an informative text, optional
// text fields and a row of buttons. Buttons are listed in order of importance, the most
// important first, and are reported by their index in this list.
struct AlertDescription {
  std::string title;
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;
  std::vector<AlertTextField> textFields;
  // A short line in a small, dimmed font under the text fields; none when empty.
  std::string hint;
  // The label of a check box at the bottom of the text, unticked at first; none when empty.
  std::string checkBoxLabel;
  // The client's icon beside the text; off for a dialog that speaks for someone else.
  bool applicationIcon = true;
  // The button that Return chooses.
  std::size_t defaultButton = 0;
  // The button that Escape or closing the window chooses; without one such a dismissal
  // chooses no button.
  std::optional<std::size_t> cancelButton;
  // For this long after the alert appears only the cancel button answers (neither a click on
  // another button nor Return), so a click or key meant for the page cannot answer a question
  // that pops up under it.
  double acceptDelaySeconds = 0;
};

struct AlertResponse {
  // Index of the chosen button; absent when the alert was dismissed without one.
  std::optional<std::size_t> button;
  // The texts of the text fields when the alert ended, in the order of the description.
  std::vector<std::string> fieldTexts;
  // Whether the check box was ticked when the alert ended.
  bool checkBoxTicked = false;
};

// A dialog in which the user chooses where to save one file.
struct SaveDialogDescription {
  std::string title;
  std::string acceptLabel;
  std::string cancelLabel;
  std::string suggestedName;
  // The one file type offered: its name, media types and name patterns ("*.png").
  std::string filterName;
  std::vector<std::string> mimeTypes;
  std::vector<std::string> patterns;
  bool canCreateFolders = true;
  // For this long after the dialog appears it saves nothing (neither its button nor Return).
  double acceptDelaySeconds = 0;
};

// Dialogs of the client's own, shown over its main window.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the alert application-modal and returns once the user has answered it.
  virtual AlertResponse runAlert(const AlertDescription& alert) = 0;
  // Shows a save dialog attached to the main window and returns at once; `done` runs later on
  // the main thread with the chosen path, or with nothing when the user cancelled. One save
  // dialog is open at a time: while one is, another request is answered at once with nothing.
  // The dialog asks before replacing the file under the path it answers.
  virtual void runSaveDialog(const SaveDialogDescription& dialog,
                             std::function<void(const std::optional<std::string>& path)> done) = 0;
  // For quitting: ends every open dialog as if the user had dismissed it (an alert answers its
  // cancel button, a save dialog nothing), and from now on answers every request that way at
  // once, without showing anything.
  virtual void closeAllForQuit() = 0;
  // Whether an alert is up now, whoever asked for it.
  virtual bool alertOpen() const = 0;
};

}  // namespace tilewick
