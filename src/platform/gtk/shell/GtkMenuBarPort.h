#pragma once

#include "platform/MenuBar.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

namespace tilewick {

// The menu bar as a GMenu model on the GtkApplication (shown by every GtkApplicationWindow),
// each action a GSimpleAction in the "app" group with its accelerators.
class GtkMenuBarPort : public MenuBar {
 public:
  explicit GtkMenuBarPort(GtkApplication* application) : application_(application) {}
  ~GtkMenuBarPort() override;

  void install(const std::vector<MenuDescription>& menus, MenuBarHandlers handlers) override;
  void revalidate() override;

  // The GAction name of an action: GAction names allow only letters, digits, "-" and ".".
  static std::string actionName(const std::string& action);
  // An accelerator in gtk_accelerator_parse() form, for example "<Control><Shift>p".
  static std::string acceleratorText(const Accelerator& accelerator);

 private:
  void addAction(const std::string& name, const std::string& action);
  void watchWindow(GtkWindow* window);
  static void handleActivate(GSimpleAction* action, GVariant*, gpointer self);
  static void handleWindowAdded(GtkApplication*, GtkWindow* window, gpointer self);
  static void handleWindowRemoved(GtkApplication*, GtkWindow* window, gpointer self);
  static void handleWindowChanged(GtkWindow*, gpointer, gpointer self);

  GtkApplication* application_;
  MenuBarHandlers handlers_;
  GObjectRef<GMenu> menubar_;
  // GAction name -> the action as the core names it, and its GAction.
  std::map<std::string, std::pair<std::string, GObjectRef<GSimpleAction>>> actions_;
  std::vector<SignalConnection> connections_;
  std::map<GtkWindow*, std::vector<SignalConnection>> windowConnections_;
};

}  // namespace tilewick
