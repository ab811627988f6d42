/*
 * Tests that the page's visibility follows the screen: it is hidden while the screen is locked or
 * the displays sleep, and shown again only when both are over. The engine hears each real change
 * once. The check applies from the moment the view is built and does not depend on the activity
 * monitor. Timed activity snapshots still reach the hidden page.
 */
#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tilewick {
namespace {

class PageVisibilityTest : public ::testing::Test {
 protected:
  // Building is left to each test, so screen state can be set first.
  void build() {
    host.buildWebView();
    view = platform.webViews.back();
  }
  // Counts the visibility events the engine received, using the fake view's history.
  size_t count(const std::string& entry) const {
    return static_cast<size_t>(std::count(view->history.begin(), view->history.end(), entry));
  }

  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", "https://fallback.example"}};
  CampusWebViewController host{platform, config};
  FakeWebView* view = nullptr;
  FakeScreenState& screen = platform.screenFake;
};

// Trace: lock hides the page (hidden 1). Sleep and unlock keep it hidden. Waking shows it (shown
// 1). Sleep hides it (hidden 2), waking shows it (shown 2). Hence the counts of two each below.
TEST_F(PageVisibilityTest, LockAndSleepHideThePageUntilBothAreOver) {
  build();
  EXPECT_TRUE(view->pageVisible);
  screen.setLocked(true);
  EXPECT_FALSE(view->pageVisible);
  screen.setAsleep(true);
  screen.setLocked(false);
  EXPECT_FALSE(view->pageVisible) << "the displays still sleep";
  screen.setAsleep(false);
  EXPECT_TRUE(view->pageVisible);
  screen.setAsleep(true);
  EXPECT_FALSE(view->pageVisible);
  screen.setAsleep(false);
  EXPECT_TRUE(view->pageVisible);
  // Repeated signals change nothing and tell the engine nothing.
  screen.setLocked(false);
  screen.setAsleep(false);
  EXPECT_EQ(count("page hidden"), 2u);
  EXPECT_EQ(count("page shown"), 2u);
}

TEST_F(PageVisibilityTest, AScreenLockedAtStartHidesThePageFromTheBeginning) {
  // The field is set directly, without the setter, so no change is signalled. The host must read
  // the state when it builds the view.
  screen.locked = true;
  build();
  EXPECT_FALSE(view->pageVisible);
  screen.setLocked(false);
  EXPECT_TRUE(view->pageVisible);
}

TEST_F(PageVisibilityTest, FollowsTheScreenWithTheActivityMonitorOff) {
  config.setActivityMonitorEnabled(false);
  build();
  host.startFirstLoad();
  EXPECT_FALSE(host.activityMonitor().isRunning());
  // With the monitor off, the host still keeps exactly one screen observer for visibility.
  EXPECT_EQ(screen.observerCount(), 1u);
  screen.setLocked(true);
  EXPECT_FALSE(view->pageVisible);
  screen.setLocked(false);
  EXPECT_TRUE(view->pageVisible);
}

TEST_F(PageVisibilityTest, SnapshotsKeepReachingTheHiddenPage) {
  build();
  host.startFirstLoad();
  view->events.onLoadFinished();
  screen.setLocked(true);
  // The presence fake is locked separately, because the snapshot reports the presence state, not
  // the screen fake.
  platform.presenceFake.screenLocked = true;
  view->scripts.clear();
  // Advancing two seconds of fake time lets the scheduled snapshot run while the page is hidden.
  platform.schedulerFake.advance(2.0);
  EXPECT_FALSE(view->pageVisible);
  EXPECT_TRUE(std::any_of(view->scripts.begin(), view->scripts.end(), [](const std::string& s) {
    return s.starts_with("window.__onNativeActivity?.(") &&
           s.find("\"screenLocked\":true") != std::string::npos;
  }));
}

}  // namespace
}  // namespace tilewick
