/*
 * Tests the application delegate over the in-memory platform of AppShellFixture: what activation,
 * launcher actions and quitting do before and after the first launch, and what the menu bar and
 * tray hold. It also covers how opened links become the address the page loads, and what happens
 * to the saved room, the window and activation. The deep-link table runs every row against one
 * launched window, resetting the saved room and hiding the window before each row so its loads,
 * presentations and activations are counted afresh.
 */
#include "app/AppShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilewick {
namespace {

// The delegate's life cycle: launching, reopening, links opened with the client, quitting.
using AppDelegateTest = AppShellFixture;

TEST_F(AppDelegateTest, ReopenBeforeLaunchOnlyActivates) {
  delegate.handleReopen(false);
  EXPECT_EQ(delegate.windowController(), nullptr);
  EXPECT_EQ(platform.applicationFake.activateCount, 1);
}

TEST_F(AppDelegateTest, FirstActivationLaunchesOnceAndLaterOnesReopen) {
  events.onActivate();
  ASSERT_NE(delegate.windowController(), nullptr);
  EXPECT_EQ(platform.windows.size(), 1u);
  FakeWindow& window = *platform.windows[0];
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.presentCount, 1);
  EXPECT_EQ(platform.applicationFake.activateCount, 1);

  events.onActivate();  // visible: only activate
  EXPECT_EQ(window.presentCount, 1);
  EXPECT_EQ(platform.applicationFake.activateCount, 2);

  window.events.onCloseRequested();
  EXPECT_FALSE(window.visible);
  events.onActivate();  // hidden: shown again
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.presentCount, 2);
  EXPECT_EQ(platform.windows.size(), 1u) << "never a second window";
}

// A launcher's action (a desktop entry action over D-Bus) reaches a client that it has only
// just started: the menu bar's actions exist from startup, and the action launches first.
TEST_F(AppDelegateTest, LauncherActionsBeforeLaunchStartTheClientFirst) {
  // Startup alone installs the menu bar, so its actions have a target before any window exists.
  events.onStartup();
  EXPECT_EQ(platform.menuBarFake.installCount, 1);
  EXPECT_TRUE(platform.windows.empty()) << "startup alone shows nothing";

  // Choosing the mini-window action launches first, creating the window controller and showing the
  // window already in mini mode.
  EXPECT_TRUE(platform.menuBarFake.choose("toggleMiniCornerWindow"));
  ASSERT_NE(delegate.windowController(), nullptr);
  EXPECT_TRUE(delegate.windowController()->isMiniWindowMode());
  EXPECT_TRUE(platform.windows.at(0)->visible);

  events.onActivate();  // the launcher's own activation afterwards is a reopen
  EXPECT_EQ(platform.windows.size(), 1u);
  EXPECT_EQ(platform.menuBarFake.installCount, 1);
  EXPECT_TRUE(delegate.windowController()->isMiniWindowMode());
}

TEST_F(AppDelegateTest, LauncherQuitBeforeLaunchQuitsWithoutAWindow) {
  events.onStartup();
  EXPECT_TRUE(platform.menuBarFake.choose("terminate:"));
  EXPECT_EQ(platform.applicationFake.quitCount, 1);
  EXPECT_TRUE(platform.windows.empty());
}

TEST_F(AppDelegateTest, LaunchBuildsMenuBarAndTrayBeforeTheWindow) {
  launch();
  EXPECT_EQ(menu().installCount, 1);
  ASSERT_EQ(menu().menus.size(), 6u);
  EXPECT_EQ(menu().menus[0].title, "Tilewick");
  ASSERT_EQ(platform.statusItems.size(), 1u);
  FakeStatusItem& tray = *platform.statusItems[0];
  EXPECT_EQ(delegate.statusItem(), &tray);
  EXPECT_EQ(tray.iconName, "app.tilewick.Tilewick");
  EXPECT_EQ(tray.label, "") << "no text while the icon shows";
  EXPECT_EQ(tray.tooltip, "Tilewick · 悬浮小窗与考勤");
  ASSERT_EQ(tray.items.size(), 9u);
  EXPECT_EQ(tray.items[8].title, "退出 Tilewick");
}

TEST_F(AppDelegateTest, TrayShowsTheHouseWhereNoIconCanBeShown) {
  // With no icon available, the tray falls back to a text label and keeps the same tooltip and
  // menu.
  platform.statusIconAvailable = false;
  launch();
  FakeStatusItem& tray = *platform.statusItems.at(0);
  EXPECT_EQ(tray.label, "⌂");
  EXPECT_EQ(tray.tooltip, "Tilewick · 悬浮小窗与考勤");
  ASSERT_EQ(tray.items.size(), 9u);
  tray.onAction("terminate:");
  EXPECT_EQ(platform.applicationFake.quitCount, 1) << "the same menu still works";
}

TEST_F(AppDelegateTest, ErrorOverlaySwitchButtonOpensTheSheet) {
  launch();
  page().events.onSwitchServerTapped();
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u);
}

TEST_F(AppDelegateTest, DeepLinks) {
  // A link of megabytes loads an address of the usual length at once.
  const std::string longLink = "tilewick://open?room=" + std::string(100, 'r') + "&map=" +
                               std::string(100, 'm') + "&y=" + std::string(1 << 20, '7');
  const std::string longLinkAddress = "https://campus.example.test?room=" + std::string(32, 'r') +
                                      "&map=" + std::string(32, 'm') + "&y=" + std::string(32, '7');
  const std::string longRoom(32, 'r');
  struct Case {
    const char* what;
    std::vector<std::string> urls;
    const char* savedRoom;  // after the link
    const char* loaded;     // nullptr: nothing loaded, shown or activated
  };
  // With no room item, the saved room is loaded. An empty room item, or one without =, loads main
  // but keeps the saved room. Blanks and non-ASCII letters are removed from the room, and a room
  // left empty becomes main and is saved. Empty map, x and y items are dropped, and item names are
  // case-sensitive. The first URL and the first repeated item win. In every row the server comes
  // from the configuration, and a plus is sent as %2B.
  const Case cases[] = {
      {"no query", {"tilewick://open"}, "Saved", "https://campus.example.test?room=Saved"},
      {"empty room value", {"tilewick://open?room=&map=hq"}, "Saved",
       "https://campus.example.test?room=main&map=hq"},
      {"room without =", {"tilewick://open?room"}, "Saved", "https://campus.example.test?room=main"},
      {"blanks", {"tilewick://open?room=Design%20Team&map=hq&x=3"}, "DesignTeam",
       "https://campus.example.test?room=DesignTeam&map=hq&x=3"},
      {"Chinese", {"tilewick://open?room=%E8%AE%BE%E8%AE%A1Team"}, "Team",
       "https://campus.example.test?room=Team"},
      {"only Chinese", {"tilewick://open?room=%E8%AE%BE%E8%AE%A1"}, "main",
       "https://campus.example.test?room=main"},
      {"empty map, x and y", {"tilewick://open?room=a&map=&x=&y"}, "a",
       "https://campus.example.test?room=a"},
      {"names are case-sensitive", {"tilewick://open?Room=Other&MAP=beach&y=7"}, "Saved",
       "https://campus.example.test?room=Saved&y=7"},
      {"plus signs stay", {"tilewick://open?room=a&map=b+c"}, "a",
       "https://campus.example.test?room=a&map=b%2Bc"},
      {"first of several URLs", {"tilewick://open?room=First", "tilewick://open?room=Second"},
       "First", "https://campus.example.test?room=First"},
      {"first of a repeated name", {"tilewick://open?room=one&room=two&x=1&x=2"}, "one",
       "https://campus.example.test?room=one&x=1"},
      {"a link never names the server",
       {"https://evil.example/path?room=a&server=https%3A%2F%2Fevil.example"}, "a",
       "https://campus.example.test?room=a"},
      {"any scheme", {"other:?map=rooftop"}, "Saved", "https://campus.example.test?room=Saved&map=rooftop"},
      {"over-long values", {longLink}, longRoom.c_str(), longLinkAddress.c_str()},
      {"not a URL", {"tilewick://open?room=a b"}, "Saved", nullptr},
      {"no URL", {}, "Saved", nullptr},
  };
  launch();
  for (const Case& c : cases) {
    // Each row starts from the saved room "Saved" and a hidden window, and records the counters so
    // the row is judged only by its own changes.
    config.setRoomID("Saved");
    window().hide();
    const size_t loads = page().loads.size();
    const int shown = window().presentCount;
    const int activated = activations();
    delegate.openDeepLinks(c.urls);
    EXPECT_EQ(config.roomID(), c.savedRoom) << c.what;
    // A loaded link also presents and activates the window. A rejected one, such as a link with a
    // blank or an empty list, leaves the page, the saved room, the window and activation as they
    // were.
    if (c.loaded) {
      ASSERT_EQ(page().loads.size(), loads + 1) << c.what;
      EXPECT_EQ(page().loads.back(), c.loaded) << c.what;
      EXPECT_TRUE(window().visible) << c.what;
      EXPECT_EQ(window().presentCount, shown + 1) << c.what;
      EXPECT_EQ(activations(), activated + 1) << c.what;
    } else {
      EXPECT_EQ(page().loads.size(), loads) << c.what;
      EXPECT_FALSE(window().visible) << c.what;
      EXPECT_EQ(activations(), activated) << c.what;
    }
  }
}

TEST_F(AppDelegateTest, DeepLinkKeepsTheWindowMode) {
  launch();
  // In mini mode the link reloads the page without leaving that mode; with no room in the link,
  // the room comes out as main.
  delegate.windowController()->setMiniWindowMode(true, true, false);
  delegate.openDeepLinks({"tilewick://open?map=beach"});
  EXPECT_TRUE(delegate.windowController()->isMiniWindowMode());
  EXPECT_EQ(page().loads.back(), "https://campus.example.test?room=main&map=beach");
}

TEST_F(AppDelegateTest, DeepLinkBeforeTheWindowSavesTheRoomAndActivates) {
  // Before launch, a link only saves its room and activates; no web view exists yet.
  delegate.openDeepLinks({"tilewick://open?room=Early&map=hq"});
  EXPECT_EQ(config.roomID(), "Early");
  EXPECT_EQ(activations(), 1);
  EXPECT_TRUE(platform.webViews.empty());
  launch();
  EXPECT_EQ(page().loads.back(), "https://campus.example.test?room=Early")
      << "launch opens the saved room, without the link's map";
}

TEST_F(AppDelegateTest, StartWithALinkLaunchesThenOpensIt) {
  // A link arriving before any window launches the client and then loads the whole link. The later
  // link, with only a map, keeps the room the first one saved.
  events.onOpenUrls({"tilewick://open?room=Design%20Team&map=hq&x=3"});
  ASSERT_EQ(platform.windows.size(), 1u);
  EXPECT_EQ(page().loads.back(), "https://campus.example.test?room=DesignTeam&map=hq&x=3");
  events.onOpenUrls({"tilewick://open?map=beach"});
  EXPECT_EQ(platform.windows.size(), 1u) << "a later link reuses the window";
  EXPECT_EQ(page().loads.back(), "https://campus.example.test?room=DesignTeam&map=beach");
}

TEST(CommandLineTest, VersionAndUsageTexts) {
  FakePlatform platform;
  // Runs with no arguments (argc 0, argv null) and then reads only what the fake application
  // recorded of the command-line description.
  runTilewick(platform, {"https://campus.example.test", ""}, "8.5.0", 0, nullptr);
  const CommandLineDescription& commandLine = platform.applicationFake.commandLine;
  EXPECT_EQ(commandLine.versionText, "Tilewick 8.5.0");
  EXPECT_EQ(commandLine.parameterText, "[tilewick://…]");
  EXPECT_FALSE(commandLine.summary.empty());
  EXPECT_EQ(commandLine.summary.find('\n'), std::string::npos) << "one line";
}

}  // namespace
}  // namespace tilewick
