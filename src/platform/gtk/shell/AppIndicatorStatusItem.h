#pragma once

#include "platform/StatusItem.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace tilewick {

// The status item as an Ayatana AppIndicator: a StatusNotifierItem on the session bus that
// the desktop's panel shows, with its menu exported over D-Bus. Built without the library,
// the item shows nothing.
class AppIndicatorStatusItem : public StatusItem {
 public:
  explicit AppIndicatorStatusItem(const std::string& id);
  ~AppIndicatorStatusItem() override;
  AppIndicatorStatusItem(const AppIndicatorStatusItem&) = delete;
  AppIndicatorStatusItem& operator=(const AppIndicatorStatusItem&) = delete;

  bool setIcon(const std::string& iconName) override;
  void setLabel(const std::string& text) override;
  void setTooltip(const std::string& text) override;
  void setMenu(const std::vector<MenuItemDescription>& items,
               std::function<void(const std::string& action)> onAction) override;

 private:
  void showIconThemeFolder(bool connected);
  bool isConnected() const;
  static void handleConnectionChanged(GObject*, gboolean connected, gpointer self);

  GObjectRef<GObject> indicator_;
  // The build tree's icon theme, when the icon is not installed.
  std::string iconThemeFolder_;
  std::vector<SignalConnection> connections_;
  GObjectRef<GtkWidget> menu_;
  GObjectRef<GtkAccelGroup> shortcuts_;
};

}  // namespace tilewick
