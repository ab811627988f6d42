/*
 * Holds the menu bar's six menus and the tray menu as fixed tables of rows (source title, action
 * name, key, modifier mask) and turns them into the platform's descriptions. row() supplies
 * Command alone as the default mask; describe() translates each title through tr() and derives its
 * shortcuts with acceleratorsFor(). The tables are built once, on the first call, and handed out
 * by reference. The descriptions are rebuilt on every call, so their titles follow whichever
 * catalogue is in use at that moment. Action names ending in ':' are the standard actions that
 * MenuActions handles itself; the others are looked up in its own action table.
 */
#include "app/MenuDefinitions.h"

#include "base/MessageCatalogue.h"

#include <cctype>

namespace tilewick {
namespace {

// The default mask of row(). Rows that need more modifiers combine flags bitwise: kCommand |
// kShiftModifier is 0x120000.
constexpr unsigned kCommand = kCommandModifier;

// Its title is a source text: the catalogue template takes every row("…") call's first text.
MenuRow row(std::string title, std::string action, std::string key = "",
            unsigned modifiers = kCommand) {
  // The braces follow MenuRow's member order. An empty key means the row has no shortcut, whatever
  // its mask says.
  return MenuRow{false, std::move(title), std::move(action), std::move(key), modifiers};
}

// A separator's mask is 0 and its texts are empty, so it never produces an accelerator.
MenuRow separator() { return MenuRow::separator(); }

// The tables keep the source texts; the menus show them in the member's language.
MenuItemDescription describe(const MenuRow& menuRow) {
  // Separators carry no title, action or accelerators, so nothing is passed to tr() for them.
  if (menuRow.isSeparator) return MenuItemDescription{true, "", "", {}};
  // tr() returns the source text unchanged when the current catalogue has no entry for it.
  return MenuItemDescription{false, tr(menuRow.title), menuRow.action, acceleratorsFor(menuRow)};
}

}  // namespace

const std::vector<MenuDefinition>& mainMenuDefinition() {
  // Shared keys are told apart by their modifiers: "a" is select all with Ctrl but the admin
  // console with Ctrl+Shift, "p" is the photo camera with Ctrl but the mini window with
  // Ctrl+Shift, and "h" is hide with Ctrl but hide others with Ctrl+Alt. showRoomAndServerSheet
  // appears in two menus, and only the second of those rows has a key.
  static const std::vector<MenuDefinition> menus{
      {"",
       {
           row("关于 Tilewick", "showAboutDialog"),
           separator(),
           row("偏好设置…", "openAppSettings", ","),
           row("切换房间 / 云端服务器…", "showRoomAndServerSheet"),
           separator(),
           row("隐藏 Tilewick", "hide:", "h"),
           row("隐藏其他", "hideOtherApplications:", "h", kCommand | kOptionModifier),
           row("全部显示", "unhideAllApplications:"),
           separator(),
           row("退出 Tilewick", "terminate:", "q"),
       }},
      {translatable("编辑"),
       {
           row("撤销", "undo:", "z"),
           row("重做", "redo:", "Z"),
           separator(),
           row("剪切", "cut:", "x"),
           row("拷贝", "copy:", "c"),
           row("粘贴", "paste:", "v"),
           row("全选", "selectAll:", "a"),
       }},
      {translatable("世界"),
       {
           row("🏛️ 办公总部主楼", "goHQ", "1"),
           row("🌲 青苔谷森林湖畔谷", "goValley", "2"),
           row("🏖️ 阳光海滨木栈道", "goBeach", "3"),
           row("🏮 云端星空温泉露台", "goRooftop", "4"),
           separator(),
           row("🗺️ 世界总览与团建召集", "openWorldAtlas", "m", kCommand | kShiftModifier),
           row("⌘ 全局瞬移与快捷指令", "openCmdPalette", "k"),
           row("🛠️ 像素家具装修工坊", "openBuilder", "b"),
           row("📒 探索印章手账", "openJournal", "j"),
           row("📷 拍摄像素拍立得", "openPhotoCam", "p"),
           separator(),
           row("🛡️ 管理员后台与考勤统计", "openAdminConsole", "a", kCommand | kShiftModifier),
       }},
      {translatable("联机"),
       {
           row("切换房间 / 服务器地址…", "showRoomAndServerSheet", "l"),
           row("复制坐标深链邀请", "copyInviteLink", "c", kCommand | kShiftModifier),
           separator(),
           row("重新连接园区", "reloadCampus", "r"),
       }},
      {translatable("视图"),
       {
           row("切换右下角悬浮小窗", "toggleMiniCornerWindow", "p", kCommand | kShiftModifier),
           row("切换窗口置顶", "toggleAlwaysOnTop"),
           row("重置悬浮小窗到右下角", "resetMiniWindowPosition"),
           separator(),
           row("实际大小", "zoomReset", "0"),
           row("放大界面", "zoomIn", "+"),
           row("缩小界面", "zoomOut", "-"),
           separator(),
           row("进入/退出全屏幕", "toggleFullScreen:", "f", kCommand | kControlModifier),
       }},
      {translatable("窗口"),
       {
           row("最小化", "performMiniaturize:", "m"),
           row("缩放", "performZoom:"),
           separator(),
           row("关闭窗口", "performClose:", "w"),
       }},
  };
  return menus;
}

// The tray shows the shortcuts the menu bar answers, as this desktop writes them (Ctrl+Shift+P),
// beside the rows that have one.
const std::vector<MenuRow>& statusMenuRows() {
  // The tray opens the admin console through openAdminConsoleFromTray, which first grows the
  // window back to full size. It still shows the same Ctrl+Shift+A that the menu bar's
  // openAdminConsole row answers.
  static const std::vector<MenuRow> rows{
      row("🪟 切换右下角悬浮小窗", "toggleMiniCornerWindow", "p", kCommand | kShiftModifier),
      row("↘️ 吸附回屏幕右下角", "resetMiniWindowPosition"),
      row("📌 切换悬浮置顶", "toggleAlwaysOnTop"),
      separator(),
      row("🖥️ 展开完整办公园区", "expandFullCampusWindow"),
      row("⚙️ 软件偏好设置…", "openAppSettings", ","),
      row("🛡️ 打开管理员后台", "openAdminConsoleFromTray", "a", kCommand | kShiftModifier),
      separator(),
      row("退出 Tilewick", "terminate:", "q"),
  };
  return rows;
}

std::vector<Accelerator> acceleratorsFor(const MenuRow& menuRow) {
  std::vector<Accelerator> accelerators;
  // Separators and rows without a key return an empty list, so the menu shows no shortcut for
  // them.
  if (menuRow.isSeparator || menuRow.keyEquivalent.empty()) return accelerators;
  Accelerator accelerator;
  accelerator.key = menuRow.keyEquivalent;
  // The first byte is cast to unsigned char because passing a negative char, such as a UTF-8 lead
  // byte, to isupper is undefined behaviour.
  unsigned char first = static_cast<unsigned char>(accelerator.key[0]);
  // Only a single upper-case character is folded. Redo's "Z" becomes "z" with Shift, and keys
  // longer than one character are kept exactly as written.
  if (accelerator.key.size() == 1 && std::isupper(first)) {
    accelerator.key = std::string(1, static_cast<char>(std::tolower(first)));
    accelerator.shift = true;
  }
  accelerator.control = (menuRow.modifierMask & kCommandModifier) != 0;
  accelerator.alt = (menuRow.modifierMask & kOptionModifier) != 0;
  // For example, full screen's "f" with kCommand | kControlModifier yields Ctrl+Super+f.
  accelerator.super = (menuRow.modifierMask & kControlModifier) != 0;
  // Shift can come from the upper-case fold or from the mask; either one sets it.
  accelerator.shift = accelerator.shift || (menuRow.modifierMask & kShiftModifier) != 0;
  accelerators.push_back(accelerator);
  // The extra accelerators are appended after the row's own, so the row's own shortcut always
  // comes first in the list.
  if (menuRow.action == "toggleFullScreen:") accelerators.push_back(Accelerator{"F11"});
  // The copy keeps every modifier of the "+" accelerator and changes only the key, giving Ctrl+=
  // alongside Ctrl++.
  if (menuRow.action == "zoomIn" && menuRow.keyEquivalent == "+") {
    Accelerator equals = accelerator;
    // Not `= "="`: GCC 12 misreads that copy at -O2 and warns of overlapping memory.
    equals.key.assign(1, '=');
    accelerators.push_back(equals);
  }
  return accelerators;
}

std::vector<MenuDescription> mainMenuDescription(const std::string& applicationName) {
  std::vector<MenuDescription> menus;
  for (const MenuDefinition& menu : mainMenuDefinition()) {
    // The application menu's empty title is replaced by applicationName exactly as given, without
    // passing it through tr().
    MenuDescription description{menu.title.empty() ? applicationName : tr(menu.title), {}};
    for (const MenuRow& menuRow : menu.rows) description.items.push_back(describe(menuRow));
    menus.push_back(std::move(description));
  }
  return menus;
}

std::vector<MenuItemDescription> statusMenuDescription() {
  std::vector<MenuItemDescription> items;
  for (const MenuRow& menuRow : statusMenuRows()) items.push_back(describe(menuRow));
  return items;
}

}  // namespace tilewick
