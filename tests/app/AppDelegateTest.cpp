/*
 * Drives an AppDelegate over a FakePlatform through its application events, and checks when it
 * only activates, when it first builds the window, and when it shows that one window again.
 */
#include "app/AppMain.h"
#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

// Members are built in declaration order: the platform, then the configuration reading its
// settings, then the delegate over both, then the delegate's event handlers.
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

  // Closing hides the window rather than destroying it, so the next activation presents the same
  // one.
  window.events.onCloseRequested();
  EXPECT_FALSE(window.visible);
  events.onActivate();  // hidden: shown again
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.presentCount, 2);
  EXPECT_EQ(platform.windows.size(), 1u) << "never a second window";
}

}  // namespace
}  // namespace tilewick
