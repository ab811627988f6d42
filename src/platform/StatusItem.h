#pragma once

#include "platform/MenuBar.h"

#include <functional>
#include <string>
#include <vector>

namespace tilewick {

// The client's item in the desktop's status area (the tray), with its menu.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // Shows the named icon of the desktop's icon theme, or of the build tree the client runs
  // from; false when neither has it.
  virtual bool setIcon(const std::string& iconName) = 0;
  // Text shown in the status area next to (or instead of) the icon.
  virtual void setLabel(const std::string& text) = 0;
  virtual void setTooltip(const std::string& text) = 0;
  virtual void setMenu(const std::vector<MenuItemDescription>& items,
                       std::function<void(const std::string& action)> onAction) = 0;
};

}  // namespace tilewick
