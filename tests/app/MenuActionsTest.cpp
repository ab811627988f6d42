/*
 * Drives the launched client's menu bar, tray rows and shortcut actions through AppShellFixture
 * and checks what each reaches: the window, the page's scripts and loads, the stored settings, the
 * dialogs, and the application's activation and quit counts. Most tests call launch() first and
 * then act through menu().choose, a tray item's onAction or actions(); the few that skip launch
 * check what actions do with no window. Dialogs take their replies from
 * platform.dialogsFake.answers, and its whileRunning callback runs while a dialog is up, which is
 * how the modal tests act from inside the loop. Time moves only when schedulerFake.advance is
 * called.
 */
#include "app/AppShellFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tilewick {
namespace {

// The menu bar's, the tray's and the shortcuts' commands, chosen in the launched client.
using MenuActionsTest = AppShellFixture;

// Builds a dialog reply: the index of the pressed button, std::nullopt for a dialog closed without
// one, and the texts of its fields in order.
AlertResponse answer(std::optional<size_t> button, std::vector<std::string> texts = {}) {
  return AlertResponse{button, std::move(texts)};
}

// Enabling follows what can act now: hide-others, unhide-all and an action no row has stay
// disabled, while the client's own commands and those of a visible window are enabled.
TEST_F(MenuActionsTest, ActionsNothingCanPerformAreDisabled) {
  launch();
  EXPECT_FALSE(menu().isEnabled("hideOtherApplications:"));
  EXPECT_FALSE(menu().isEnabled("unhideAllApplications:"));
  EXPECT_FALSE(menu().isEnabled("noSuchAction"));
  for (const char* action : {"showAboutDialog", "goHQ", "zoomIn", "hide:", "terminate:",
                             "performMiniaturize:", "toggleFullScreen:", "performClose:"}) {
    EXPECT_TRUE(menu().isEnabled(action)) << action;
  }
  // Editing goes to whatever has the keyboard focus, and only where it can be taken.
  EXPECT_FALSE(menu().isEnabled("copy:"));
  // Only the listed commands are taken by the focused editor, so copy and select all succeed and
  // undo is refused; performed records just the two that ran, in order.
  platform.editingFake.accepted = {EditingCommand::Copy, EditingCommand::SelectAll};
  EXPECT_TRUE(menu().choose("copy:"));
  EXPECT_TRUE(menu().choose("selectAll:"));
  EXPECT_FALSE(menu().choose("undo:"));
  EXPECT_EQ(platform.editingFake.performed,
            (std::vector<EditingCommand>{EditingCommand::Copy, EditingCommand::SelectAll}));

  // With the window closed the window commands have nothing to act on; page commands still do.
  EXPECT_TRUE(menu().choose("performClose:"));
  EXPECT_FALSE(window().visible);
  // Minimize and full screen need a visible window, so closing it disables both.
  EXPECT_FALSE(menu().isEnabled("performMiniaturize:"));
  EXPECT_FALSE(menu().isEnabled("toggleFullScreen:"));
  EXPECT_TRUE(menu().choose("goBeach"));
  EXPECT_EQ(scriptsContaining("data-map=\"beach\""), 1u);
  EXPECT_FALSE(window().visible) << "page commands do not show the window";
}

// Each standard window action reaches the window once, and terminate: reaches the application,
// counted by quitCount.
TEST_F(MenuActionsTest, StandardActionsReachTheWindowAndTheApplication) {
  launch();
  menu().choose("performMiniaturize:");
  EXPECT_EQ(window().minimizeCount, 1);
  menu().choose("performZoom:");
  EXPECT_EQ(window().maximizeToggles, 1);
  menu().choose("toggleFullScreen:");
  EXPECT_TRUE(window().fullScreen);
  menu().choose("hide:");
  EXPECT_FALSE(window().visible);
  menu().choose("terminate:");
  EXPECT_EQ(platform.applicationFake.quitCount, 1);
}

// Without launch() there is no window controller, so none of these actions creates a window or a
// web view.
TEST_F(MenuActionsTest, BeforeLaunchOwnActionsDoNothingToPageOrWindow) {
  for (const char* action : {"goHQ", "openBuilder", "copyInviteLink", "reloadCampus", "zoomIn",
                             "toggleAlwaysOnTop", "openAppSettings"}) {
    actions().perform(action);
  }
  EXPECT_TRUE(platform.windows.empty());
  EXPECT_TRUE(platform.webViews.empty());
  // Activations count from zero here because no launch ran, so the single activation comes from
  // the window command alone.
  actions().toggleMiniCornerWindow();
  EXPECT_EQ(activations(), 1) << "window commands still activate the application";
}

// Zoom moves in steps of 0.1 between 0.7 and 1.5 with no rounding of the sum, and the page's
// zoomLevel matches the host's currentZoom at each limit and after a reset.
TEST_F(MenuActionsTest, ZoomStepsAreClampedButNeverRounded) {
  launch();
  CampusWebViewController& host = delegate.windowController()->webViewController();
  // From 1.0, four steps stay below 1.5; the fifth lands on the 1.5 limit and a sixth leaves it
  // there.
  for (int step = 0; step < 4; ++step) actions().zoomIn();
  EXPECT_LT(host.currentZoom, 1.5);
  actions().zoomIn();
  EXPECT_EQ(host.currentZoom, 1.5) << "five steps from 1.0 reach the maximum";
  actions().zoomIn();
  EXPECT_EQ(host.currentZoom, 1.5);
  EXPECT_EQ(page().zoomLevel, 1.5);

  actions().zoomReset();
  EXPECT_EQ(host.currentZoom, 1.0);
  // 1.0 minus 0.1 three times gives a double just above 0.7; the fourth step would pass the limit
  // and stops exactly on 0.7.
  for (int step = 0; step < 3; ++step) actions().zoomOut();
  EXPECT_GT(host.currentZoom, 0.7) << "0.1 is not exact in binary and nothing is rounded";
  EXPECT_LT(host.currentZoom, 0.7 + 1e-9);
  actions().zoomOut();
  EXPECT_EQ(host.currentZoom, 0.7);
  actions().zoomOut();
  EXPECT_EQ(host.currentZoom, 0.7);
  EXPECT_EQ(page().zoomLevel, 0.7);
  actions().zoomReset();
  EXPECT_EQ(host.currentZoom, 1.0);
  EXPECT_EQ(page().zoomLevel, 1.0);
}

// Page commands reach the page only as scripts: a map jump closes open modals and then clicks the
// tab carrying the map's data-map name, and each tool command clicks one element by id, counted
// through clicksOn.
TEST_F(MenuActionsTest, PageCommandsSendTheirScripts) {
  launch();
  // Clearing what launch sent makes indices 0 and 1 refer to these two commands only.
  page().scripts.clear();
  menu().choose("goValley");
  menu().choose("copyInviteLink");
  ASSERT_EQ(page().scripts.size(), 2u);
  EXPECT_EQ(page().scripts[0],
            "(() => {\n  window.__closeAllModals?.();\n  const btn = "
            "document.querySelector('.map-tab-btn[data-map=\"valley\"]');\n  if (btn) btn.click();\n})();");
  EXPECT_EQ(page().scripts[1], "document.getElementById('btnCopyInvite')?.click();");

  const std::pair<const char*, const char*> tools[] = {
      {"openWorldAtlas", "btnOpenWorldAtlas"}, {"openCmdPalette", "btnCmdPalette"},
      {"openBuilder", "btnBuilderToggle"},     {"openJournal", "btnOpenJournal"},
      {"openPhotoCam", "btnOpenPhotoCam"},     {"openAdminConsole", "btnOpenAdminModal"},
  };
  for (const auto& [action, id] : tools) {
    menu().choose(action);
    EXPECT_EQ(clicksOn(id), 1u) << action;
  }
  // presentCount is unchanged and activations stays at 1, the one from launch, so a map jump
  // neither presents the window nor activates.
  const int shown = window().presentCount;
  menu().choose("goRooftop");
  EXPECT_EQ(window().presentCount, shown) << "a map jump leaves the window alone";
  EXPECT_EQ(activations(), 1);
}

// Reconnecting reloads the page's current address as it stands, path and query included.
TEST_F(MenuActionsTest, ReconnectReloadsTheCampus) {
  launch();
  page().current = "https://campus.example.test/lobby?room=main";
  menu().choose("reloadCampus");
  EXPECT_EQ(page().loads.back(), "https://campus.example.test/lobby?room=main");
}

// Each tray command is checked against the window state and the running activation count, which is
// 1 after launch; window commands add one each and the pin toggle adds none.
TEST_F(MenuActionsTest, TrayWindowCommands) {
  launch();
  CampusWindowController& controller = *delegate.windowController();
  FakeStatusItem& tray = *platform.statusItems.at(0);
  // With the saved pin false, entering the mini window must leave it unpinned.
  config.setLastMiniPinned(false);

  window().hide();
  tray.onAction("toggleMiniCornerWindow");
  EXPECT_TRUE(window().visible);
  EXPECT_TRUE(controller.isMiniWindowMode());
  EXPECT_FALSE(controller.isAlwaysOnTop()) << "the saved pin is used";
  EXPECT_EQ(activations(), 2);

  // Pinning does not show the window or bring the application forward.
  window().hide();
  tray.onAction("toggleAlwaysOnTop");
  EXPECT_TRUE(controller.isAlwaysOnTop());
  EXPECT_FALSE(window().visible);
  EXPECT_EQ(activations(), 2);

  // Toggling again leaves mini mode and shows the full window, the third activation.
  tray.onAction("toggleMiniCornerWindow");
  EXPECT_FALSE(controller.isMiniWindowMode());
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(activations(), 3);

  tray.onAction("resetMiniWindowPosition");
  EXPECT_EQ(activations(), 4);

  tray.onAction("expandFullCampusWindow");
  EXPECT_FALSE(controller.isMiniWindowMode());
  EXPECT_EQ(activations(), 5);

  // Clearing the scripts lets clicksOn count only the settings click; the activation count rises
  // by one, not two.
  page().scripts.clear();
  tray.onAction("openAppSettings");
  EXPECT_EQ(clicksOn("btnOpenAppSettings"), 1u);
  EXPECT_EQ(activations(), 6) << "the settings panel activates once, by itself";
}

// The tray's admin command restores the full window and activates at once, then clicks the admin
// button 0.15 s later, once per invocation. Worked: first call at 0, second at 0.1; at 0.149 no
// click, at 0.151 the first, at 0.251 the second, which was due at 0.25.
TEST_F(MenuActionsTest, AdminConsoleFromTrayClicksAfterAFullWindowIsBack) {
  launch();
  CampusWindowController& controller = *delegate.windowController();
  // The window starts in mini mode so the command has a mini window to leave.
  controller.setMiniWindowMode(true, true, false);
  FakeStatusItem& tray = *platform.statusItems.at(0);
  const int before = activations();

  tray.onAction("openAdminConsoleFromTray");
  EXPECT_FALSE(controller.isMiniWindowMode());
  EXPECT_EQ(activations(), before + 1);
  EXPECT_EQ(clicksOn("btnOpenAdminModal"), 0u) << "not yet";

  platform.schedulerFake.advance(0.1);
  tray.onAction("openAdminConsoleFromTray");
  platform.schedulerFake.advance(0.049);
  EXPECT_EQ(clicksOn("btnOpenAdminModal"), 0u);
  platform.schedulerFake.advance(0.002);
  EXPECT_EQ(clicksOn("btnOpenAdminModal"), 1u) << "0.15 s after the first invocation";
  platform.schedulerFake.advance(0.1);
  EXPECT_EQ(clicksOn("btnOpenAdminModal"), 2u) << "the second keeps its own click";
}

// With no launch there is no page to click, so after a full second only the activation remains and
// no web view exists.
TEST_F(MenuActionsTest, AdminConsoleFromTrayWithoutWindowOnlyActivates) {
  actions().openAdminConsoleFromTray();
  platform.schedulerFake.advance(1);
  EXPECT_EQ(activations(), 1);
  EXPECT_TRUE(platform.webViews.empty());
}

// Settings are stored before launch so the sheet is filled from them; the stored server's trailing
// slash is not shown in its field, and the first button is the default.
TEST_F(MenuActionsTest, RoomAndServerSheetShowsTheSettings) {
  config.setRoomID("Lobby");
  config.setServerURL("https://other.example.test/");
  launch();
  menu().choose("showRoomAndServerSheet");
  ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
  const AlertDescription& alert = platform.dialogsFake.shown[0];
  EXPECT_EQ(alert.title, "切换房间 / 服务器地址");
  EXPECT_EQ(alert.messageText, "切换云端房间与服务器");
  EXPECT_EQ(alert.informativeText,
            "输入房间名即可与团队成员进入同一实时像素园区，或自定义 Cloudflare Worker 地址。");
  ASSERT_EQ(alert.textFields.size(), 2u);
  EXPECT_EQ(alert.textFields[0].label, "房间号 (room)：");
  EXPECT_EQ(alert.textFields[0].text, "Lobby");
  EXPECT_EQ(alert.textFields[0].placeholder, "main");
  EXPECT_EQ(alert.textFields[1].label, "云端服务器 URL：");
  EXPECT_EQ(alert.textFields[1].text, "https://other.example.test");
  EXPECT_EQ(alert.textFields[1].placeholder, kDefaultServer);
  EXPECT_EQ(alert.hint, "提示：留空服务器地址将自动恢复默认 Cloudflare 线上园区。");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"连接园区", "取消"}));
  EXPECT_EQ(alert.defaultButton, 0u);
}

TEST_F(MenuActionsTest, RoomAndServerSheetOutcomes) {
  struct Case {
    const char* what;
    AlertResponse response;
    const char* room;
    const char* storedServer;  // nullptr: no server saved
    const char* loaded;        // nullptr: nothing loaded
  };
  const Case cases[] = {
      {"cancel", answer(1, {"New", "https://new.example.test"}), "Lobby",
       "https://other.example.test", nullptr},
      {"dismissed", answer(std::nullopt, {"New", ""}), "Lobby", "https://other.example.test",
       nullptr},
      {"unchanged fields reconnect", answer(0, {"Lobby", "https://other.example.test"}), "Lobby",
       "https://other.example.test", "https://other.example.test?room=Lobby"},
      {"empty room saves main", answer(0, {"", "https://other.example.test"}), "main",
       "https://other.example.test", "https://other.example.test?room=main"},
      {"room with blanks and Chinese", answer(0, {"设计 Team 2", "https://other.example.test"}),
       "Team2", "https://other.example.test", "https://other.example.test?room=Team2"},
      {"blank server removes it", answer(0, {"Lobby", "   "}), "Lobby", nullptr,
       "https://campus.example.test?room=Lobby"},
      {"trailing slash dropped", answer(0, {"Lobby", "https://new.example.test/"}), "Lobby",
       "https://new.example.test", "https://new.example.test?room=Lobby"},
  };
  launch();
  for (const Case& c : cases) {
    config.setRoomID("Lobby");
    config.setServerURL("https://other.example.test");
    // page().loads grows across all cases, so each case counts from its own starting size.
    const size_t loads = page().loads.size();
    platform.dialogsFake.answers.push_back(c.response);
    actions().showRoomAndServerSheet();
    EXPECT_EQ(config.roomID(), c.room) << c.what;
    // Reading the settings key directly tells a removed server, nullopt, from a saved one.
    auto stored = platform.settings.read(AppConfig::serverKey);
    if (c.storedServer) {
      EXPECT_EQ(stored, std::optional<std::string>(c.storedServer)) << c.what;
    } else {
      EXPECT_EQ(stored, std::nullopt) << c.what;
    }
    if (c.loaded) {
      ASSERT_EQ(page().loads.size(), loads + 1) << c.what;
      EXPECT_EQ(page().loads.back(), c.loaded) << c.what;
    } else {
      EXPECT_EQ(page().loads.size(), loads) << c.what;
    }
  }
  // After the server was removed the next sheet offers the default one.
  config.setServerURL("");
  actions().showRoomAndServerSheet();
  EXPECT_EQ(platform.dialogsFake.shown.back().textFields[1].text, kDefaultServer);
}

// Answering the sheet with connect neither shows the hidden window nor adds to the one activation
// from launch.
TEST_F(MenuActionsTest, SheetNeitherShowsNorActivates) {
  launch();
  window().hide();
  platform.dialogsFake.answers.push_back(answer(0, {"a", ""}));
  actions().showRoomAndServerSheet();
  EXPECT_FALSE(window().visible);
  EXPECT_EQ(activations(), 1);
}

// whileRunning runs while the About dialog is up, so its checks see the modal state: client
// commands disabled, paste still taken by the focused field, and the tray, a second sheet and the
// page's switch-server request all ignored.
TEST_F(MenuActionsTest, OnlyTheDialogsFieldsCanBeActedOnWhileItIsUp) {
  launch();
  platform.editingFake.accepted = {EditingCommand::Paste};
  bool goHQEnabled = true;
  bool pasteEnabled = false;
  platform.dialogsFake.whileRunning = [&] {
    goHQEnabled = menu().isEnabled("goHQ");
    pasteEnabled = menu().isEnabled("paste:");
    platform.statusItems[0]->onAction("toggleMiniCornerWindow");
    actions().showRoomAndServerSheet();
    page().events.onSwitchServerTapped();
  };
  actions().showAboutDialog();
  EXPECT_FALSE(goHQEnabled);
  EXPECT_TRUE(pasteEnabled);
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u) << "one dialog at a time";
  EXPECT_FALSE(delegate.windowController()->isMiniWindowMode());
  EXPECT_TRUE(menu().isEnabled("goHQ")) << "everything comes back when it closes";
}

// The same holds over an alert the delegate did not ask for (a page's, a report): its shortcuts
// reach the alert, and only quitting acts.
TEST_F(MenuActionsTest, OnlyQuittingActsOverAnAlertOfThePage) {
  launch();
  bool goHQEnabled = true;
  bool terminateEnabled = false;
  platform.dialogsFake.whileRunning = [&] {
    goHQEnabled = menu().isEnabled("goHQ");
    terminateEnabled = menu().isEnabled("terminate:");
    EXPECT_FALSE(menu().choose("showRoomAndServerSheet"));
    platform.statusItems[0]->onAction("toggleMiniCornerWindow");
  };
  // An alert raised through the page host's alerts() puts the menu in the same modal state as the
  // delegate's own dialogs.
  delegate.windowController()->webViewController().alerts().show(AlertDescription{});
  EXPECT_FALSE(goHQEnabled);
  EXPECT_TRUE(terminateEnabled);
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_FALSE(delegate.windowController()->isMiniWindowMode());
  EXPECT_TRUE(menu().isEnabled("goHQ"));
}

// A quit from the tray, from a launcher's action or D-Bus (both reach the menu bar's actions)
// or from the system ends the client also while a dialog is up: the dialogs close as if
// dismissed, so the modal loop that would hold the client returns.
TEST_F(MenuActionsTest, QuitEndsTheClientAlsoWhileADialogIsUp) {
  launch();
  const std::pair<const char*, std::function<void()>> quits[] = {
      {"tray", [&] { platform.statusItems[0]->onAction("terminate:"); }},
      {"menu bar action", [&] { EXPECT_TRUE(menu().choose("terminate:")); }},
      {"system", [&] { events.onQuitRequested(); }},
  };
  // Each source is tried in turn with the same sheet; its whileRunning fires the quit from inside
  // the modal loop.
  for (const auto& [source, quit] : quits) {
    FakeDialogs& dialogs = platform.dialogsFake;
    dialogs.closedForQuit = false;
    const int quitsBefore = platform.applicationFake.quitCount;
    dialogs.whileRunning = [&, quit = quit] {
      dialogs.whileRunning = nullptr;
      quit();
    };
    actions().showRoomAndServerSheet();
    EXPECT_EQ(platform.applicationFake.quitCount, quitsBefore + 1) << source;
    EXPECT_TRUE(dialogs.closedForQuit) << source;
  }
}

TEST_F(MenuActionsTest, AboutDialogShowsServerAndRoom) {
  launch();
  menu().choose("showAboutDialog");
  config.setRoomID("Lobby");
  config.setServerURL("https://other.example.test");
  actions().showAboutDialog();
  ASSERT_EQ(platform.dialogsFake.shown.size(), 2u);
  const AlertDescription& fresh = platform.dialogsFake.shown[0];
  EXPECT_EQ(fresh.title, "关于 Tilewick");
  EXPECT_EQ(fresh.messageText, "Tilewick");
  EXPECT_EQ(fresh.informativeText,
            "青苔谷 × Tilewick 四大连通像素办公大世界（macOS 原生桌面端 v7.1）\n\n云端地址："
            "https://campus.example.test\n当前房间：main");
  EXPECT_EQ(fresh.buttons, std::vector<std::string>{"好"});
  EXPECT_TRUE(fresh.textFields.empty());
  EXPECT_EQ(platform.dialogsFake.shown[1].informativeText,
            "青苔谷 × Tilewick 四大连通像素办公大世界（macOS 原生桌面端 v7.1）\n\n云端地址："
            "https://other.example.test\n当前房间：Lobby");
}

}  // namespace
}  // namespace tilewick
