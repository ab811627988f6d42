#pragma once

#include "platform/MenuBar.h"

#include <string>
#include <vector>

namespace tilewick {

// Modifier flags of a key equivalent. The values are the ones the menus were first written
// with, so the tables below read the same as everywhere else the client is described.
enum ModifierFlag : unsigned {
  kShiftModifier = 0x20000,
  kControlModifier = 0x40000,
  kOptionModifier = 0x80000,
  kCommandModifier = 0x100000,
};

// One row of a menu. A row without an explicit mask has Command alone; an upper-case key
// implies Shift.
struct MenuRow {
  bool isSeparator = false;
  std::string title;
  std::string action;
  std::string keyEquivalent;
  unsigned modifierMask = kCommandModifier;

  static MenuRow separator() { return MenuRow{true, "", "", "", 0}; }
  bool operator==(const MenuRow&) const = default;
};

struct MenuDefinition {
  // Empty for the application menu, which shows the application's name.
  std::string title;
  std::vector<MenuRow> rows;
};

// The six menus of the menu bar, in order.
const std::vector<MenuDefinition>& mainMenuDefinition();
// The rows of the status item's menu, in order.
const std::vector<MenuRow>& statusMenuRows();

// The shortcuts of a row on this desktop: Command is Ctrl, Option is Alt, Control is Super; an
// upper-case key is its lower-case key with Shift. Full screen also answers F11, the key every
// Linux application uses for it, and zoom-in also answers Ctrl+= so that it needs no Shift on
// keyboards where "+" sits above "=".
std::vector<Accelerator> acceleratorsFor(const MenuRow& row);

// The port's descriptions of the menu bar and the tray menu, in the member's language. The
// application menu is titled with the application's name.
std::vector<MenuDescription> mainMenuDescription(const std::string& applicationName);
std::vector<MenuItemDescription> statusMenuDescription();

}  // namespace tilewick
