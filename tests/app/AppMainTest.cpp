#include "app/AppMain.h"
#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

class AppDelegateTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", ""}};
  AppDelegate delegate{platform, config};
  ApplicationEvents events = delegate.applicationEvents();
};

TEST_F(AppDelegateTest, ReopenBeforeLaunchOnlyActivates) {
  EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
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
  events.onStartup();
  EXPECT_EQ(platform.menuBarFake.installCount, 1);
  EXPECT_TRUE(platform.windows.empty()) << "startup alone shows nothing";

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

TEST(CommandLineTest, VersionAndUsageTexts) {
  FakePlatform platform;
  runTilewick(platform, {"https://campus.example.test", ""}, "8.5.0", 0, nullptr);
  const CommandLineDescription& commandLine = platform.applicationFake.commandLine;
  EXPECT_EQ(commandLine.versionText, "Tilewick 8.5.0");
  EXPECT_EQ(commandLine.parameterText, "[tilewick://…]");
  EXPECT_FALSE(commandLine.summary.empty());
  EXPECT_EQ(commandLine.summary.find('\n'), std::string::npos) << "one line";
}

}  // namespace
}  // namespace tilewick
