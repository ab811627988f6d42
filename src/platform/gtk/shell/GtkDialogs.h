#pragma once

#include "platform/Dialogs.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace tilewick {

// Alerts as GtkMessageDialogs run modally over the application's window, and the save dialog
// as a GtkFileChooserNative (the desktop portal's dialog where one is in use), or GTK's own
// where its button must wait.
class GtkDialogs : public Dialogs {
 public:
  explicit GtkDialogs(GtkApplication* application);
  ~GtkDialogs() override;

  AlertResponse runAlert(const AlertDescription& alert) override;
  void runSaveDialog(const SaveDialogDescription& dialog,
                     std::function<void(const std::optional<std::string>& path)> done) override;
  void closeAllForQuit() override;
  bool alertOpen() const override { return !runningAlerts_.empty(); }

 private:
  struct PendingSave;
  class AcceptDelay;
  GtkWindow* parentWindow() const;
  static void handleSaveResponse(GObject* dialog, gint response, gpointer data);
  void closeSaveDialog();
  void destroyRetiredChooser();
  static void addSaveFilter(GtkFileChooser* chooser, const SaveDialogDescription& description);

  GtkApplication* application_;
  // The one save dialog open, if any.
  std::unique_ptr<PendingSave> pendingSave_;
  // The last of GTK's own choosers, hidden (see closeSaveDialog).
  GObjectRef<GObject> retiredChooser_;
  // The alerts whose modal loops are running, the innermost last.
  std::vector<GtkDialog*> runningAlerts_;
  bool closedForQuit_ = false;
};

}  // namespace tilewick
