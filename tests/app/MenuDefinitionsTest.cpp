/*
 * Checks the menu tables and how they become desktop menus: mainMenuDefinition and statusMenuRows
 * must list exactly the expected rows, acceleratorsFor maps a row's key and macOS-style modifier
 * mask to this desktop's accelerators, and the two description functions carry rows and
 * accelerators over while naming the application menu. Expected rows are built with the item
 * helper, whose mask defaults to the command modifier.
 */
#include "app/MenuDefinitions.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

// Modifier masks are bit flags, so a combination is the OR of its parts.
constexpr unsigned kCmd = kCommandModifier;
constexpr unsigned kCmdShift = kCommandModifier | kShiftModifier;
constexpr unsigned kCmdOption = kCommandModifier | kOptionModifier;
constexpr unsigned kCmdControl = kCommandModifier | kControlModifier;

// Builds a non-separator row; the mask defaults to command even when key is empty, and such a row
// gets no accelerator.
MenuRow item(const char* title, const char* action, const char* key = "", unsigned mask = kCmd) {
  return MenuRow{false, title, action, key, mask};
}
const MenuRow kSeparator = MenuRow::separator();

// Comparing menu by menu makes a failure name the menu and the one-based row that differ, and each
// ASSERT on size stops before rows are indexed out of range.
TEST(MenuDefinitionsTest, MainMenuRowsFollowTheMenuTable) {
  // The application menu's title is empty here; mainMenuDescription fills it with the name it is
  // given.
  const std::vector<MenuDefinition> expected{
      {"",
       {item("关于 Tilewick", "showAboutDialog"), kSeparator,
        item("偏好设置…", "openAppSettings", ","),
        item("切换房间 / 云端服务器…", "showRoomAndServerSheet"), kSeparator,
        item("隐藏 Tilewick", "hide:", "h"),
        item("隐藏其他", "hideOtherApplications:", "h", kCmdOption),
        item("全部显示", "unhideAllApplications:"), kSeparator,
        item("退出 Tilewick", "terminate:", "q")}},
      {"编辑",
       {item("撤销", "undo:", "z"), item("重做", "redo:", "Z"), kSeparator,
        item("剪切", "cut:", "x"), item("拷贝", "copy:", "c"), item("粘贴", "paste:", "v"),
        item("全选", "selectAll:", "a")}},
      {"世界",
       {item("🏛️ 办公总部主楼", "goHQ", "1"), item("🌲 青苔谷森林湖畔谷", "goValley", "2"),
        item("🏖️ 阳光海滨木栈道", "goBeach", "3"), item("🏮 云端星空温泉露台", "goRooftop", "4"),
        kSeparator, item("🗺️ 世界总览与团建召集", "openWorldAtlas", "m", kCmdShift),
        item("⌘ 全局瞬移与快捷指令", "openCmdPalette", "k"),
        item("🛠️ 像素家具装修工坊", "openBuilder", "b"),
        item("📒 探索印章手账", "openJournal", "j"),
        item("📷 拍摄像素拍立得", "openPhotoCam", "p"), kSeparator,
        item("🛡️ 管理员后台与考勤统计", "openAdminConsole", "a", kCmdShift)}},
      {"联机",
       {item("切换房间 / 服务器地址…", "showRoomAndServerSheet", "l"),
        item("复制坐标深链邀请", "copyInviteLink", "c", kCmdShift), kSeparator,
        item("重新连接园区", "reloadCampus", "r")}},
      {"视图",
       {item("切换右下角悬浮小窗", "toggleMiniCornerWindow", "p", kCmdShift),
        item("切换窗口置顶", "toggleAlwaysOnTop"),
        item("重置悬浮小窗到右下角", "resetMiniWindowPosition"), kSeparator,
        item("实际大小", "zoomReset", "0"), item("放大界面", "zoomIn", "+"),
        item("缩小界面", "zoomOut", "-"), kSeparator,
        item("进入/退出全屏幕", "toggleFullScreen:", "f", kCmdControl)}},
      {"窗口",
       {item("最小化", "performMiniaturize:", "m"), item("缩放", "performZoom:"), kSeparator,
        item("关闭窗口", "performClose:", "w")}},
  };
  const auto& menus = mainMenuDefinition();
  ASSERT_EQ(menus.size(), expected.size());
  for (size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(menus[m].title, expected[m].title);
    ASSERT_EQ(menus[m].rows.size(), expected[m].rows.size()) << expected[m].title;
    for (size_t r = 0; r < menus[m].rows.size(); ++r) {
      EXPECT_EQ(menus[m].rows[r], expected[m].rows[r]) << "menu " << m << " row " << r + 1;
    }
  }
}

TEST(MenuDefinitionsTest, StatusMenuRowsFollowTheTrayTable) {
  const std::vector<MenuRow> expected{
      item("🪟 切换右下角悬浮小窗", "toggleMiniCornerWindow", "p", kCmdShift),
      item("↘️ 吸附回屏幕右下角", "resetMiniWindowPosition"),
      item("📌 切换悬浮置顶", "toggleAlwaysOnTop"),
      kSeparator,
      item("🖥️ 展开完整办公园区", "expandFullCampusWindow"),
      item("⚙️ 软件偏好设置…", "openAppSettings", ","),
      item("🛡️ 打开管理员后台", "openAdminConsoleFromTray", "a", kCmdShift),
      kSeparator,
      item("退出 Tilewick", "terminate:", "q"),
  };
  EXPECT_EQ(statusMenuRows(), expected);
}

// Arguments follow the order of Accelerator's fields: key, then the control, alt, super and shift
// flags.
Accelerator accel(const char* key, bool control, bool alt = false, bool super = false,
                  bool shift = false) {
  return Accelerator{key, control, alt, super, shift};
}

// Command becomes control, option becomes alt, control becomes super and shift stays shift; an
// upper-case key such as Z means lower-case z with shift. Full screen also gets F11 and zoom in
// also gets =, while a row without a key and a separator get none.
TEST(MenuDefinitionsTest, ShortcutsUseThisDesktopsModifiers) {
  struct Case {
    MenuRow row;
    std::vector<Accelerator> expected;
  };
  const std::vector<Case> cases{
      {item("", "x", "q"), {accel("q", true)}},
      {item("", "x", "h", kCmdOption), {accel("h", true, true)}},
      {item("", "x", "p", kCmdShift), {accel("p", true, false, false, true)}},
      {item("", "redo:", "Z"), {accel("z", true, false, false, true)}},
      {item("", "toggleFullScreen:", "f", kCmdControl),
       {accel("f", true, false, true), Accelerator{"F11"}}},
      {item("", "zoomIn", "+"), {accel("+", true), accel("=", true)}},
      {item("", "zoomOut", "-"), {accel("-", true)}},
      {item("", "x"), {}},
      {kSeparator, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceleratorsFor(c.row), c.expected) << c.row.action << " " << c.row.keyEquivalent;
  }
}

// The application menu has 10 rows, a separator second and quit last with control+q; the tray
// keeps its 9 rows with separators at indices 3 and 7, and the row at index 1, which has no key,
// gets no accelerators.
TEST(MenuDefinitionsTest, DescriptionsKeepRowsAndNameTheApplicationMenu) {
  auto menus = mainMenuDescription("Tilewick");
  ASSERT_EQ(menus.size(), 6u);
  EXPECT_EQ(menus[0].title, "Tilewick");
  EXPECT_EQ(menus[5].title, "窗口");
  ASSERT_EQ(menus[0].items.size(), 10u);
  EXPECT_TRUE(menus[0].items[1].isSeparator);
  EXPECT_EQ(menus[0].items[9].title, "退出 Tilewick");
  EXPECT_EQ(menus[0].items[9].action, "terminate:");
  EXPECT_EQ(menus[0].items[9].accelerators, std::vector<Accelerator>{accel("q", true)});

  auto tray = statusMenuDescription();
  ASSERT_EQ(tray.size(), 9u);
  EXPECT_TRUE(tray[3].isSeparator);
  EXPECT_TRUE(tray[7].isSeparator);
  EXPECT_EQ(tray[0].accelerators, std::vector<Accelerator>{accel("p", true, false, false, true)});
  EXPECT_EQ(tray[5].accelerators, std::vector<Accelerator>{accel(",", true)});
  EXPECT_TRUE(tray[1].accelerators.empty());
  EXPECT_EQ(tray[8].accelerators, std::vector<Accelerator>{accel("q", true)});
}

}  // namespace
}  // namespace tilewick
