#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tilewick {

// A keyboard shortcut in this desktop's terms. The key is one character ("q", "+", ",") or
// the name of a key without a character ("F11").
struct Accelerator {
  std::string key;
  bool control = false;
  bool alt = false;
  bool super = false;
  bool shift = false;
  bool operator==(const Accelerator&) const = default;
};

struct MenuItemDescription {
  bool isSeparator = false;
  std::string title;
  // The action the row sends; rows that share an action share its enabled state.
  std::string action;
  std::vector<Accelerator> accelerators;
  bool operator==(const MenuItemDescription&) const = default;
};

struct MenuDescription {
  std::string title;
  std::vector<MenuItemDescription> items;
  bool operator==(const MenuDescription&) const = default;
};

struct MenuBarHandlers {
  std::function<void(const std::string& action)> onAction;
  // Asked for every action whenever what the user could act on may have changed (windows
  // shown, hidden, focused; the keyboard focus moved); a disabled action's rows are greyed
  // out and its shortcuts reach the focused widget instead.
  std::function<bool(const std::string& action)> isActionEnabled;
};

// The application's menu bar with its keyboard shortcuts, shown in the main window.
class MenuBar {
 public:
  virtual ~MenuBar() = default;
  virtual void install(const std::vector<MenuDescription>& menus, MenuBarHandlers handlers) = 0;
  // Asks isActionEnabled again for every action.
  virtual void revalidate() = 0;
};

}  // namespace tilewick
