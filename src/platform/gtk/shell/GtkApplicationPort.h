#pragma once

#include "platform/Application.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace tilewick {

// GtkApplication with a D-Bus application id: the first process owns the name, a later launch
// hands its activation (and its links) to that first process and exits.
class GtkApplicationPort : public Application {
 public:
  explicit GtkApplicationPort(const std::string& applicationId);
  ~GtkApplicationPort() override;

  void describeCommandLine(const CommandLineDescription& commandLine) override;
  int run(int argc, char** argv, ApplicationEvents events) override;
  void activate() override;
  void quit() override;

  GtkApplication* gtkApplication() const { return application_.get(); }

 private:
  static gint handleLocalOptions(GApplication*, GVariantDict* options, gpointer self);
  static void handleStartup(GApplication*, gpointer self);
  static void handleActivate(GApplication*, gpointer self);
  static void handleOpen(GApplication*, GFile** files, gint count, gchar*, gpointer self);
  static void handleShutdown(GApplication*, gpointer self);
  static gboolean handleQuitSignal(gpointer self);
  static void handleQuitAction(GSimpleAction*, GVariant*, gpointer self);
  void exportQuitAction();

  GObjectRef<GtkApplication> application_;
  // GLib keeps pointers into these texts for as long as the application parses options.
  CommandLineDescription commandLine_;
  ApplicationEvents events_;
  std::vector<SignalConnection> connections_;
  bool held_ = false;
  // SIGTERM and SIGINT end the client through its ordinary quit, so it saves what it keeps and
  // no open dialog holds it.
  std::vector<SourceHandle> signalSources_;
  GObjectRef<GSimpleAction> quitAction_;
};

}  // namespace tilewick
