#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tilewick {
namespace {

class ActivityDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.buildWebView();
    view = platform.webViews.back();
  }
  std::vector<std::string> activityCalls() const {
    std::vector<std::string> calls;
    std::copy_if(view->scripts.begin(), view->scripts.end(), std::back_inserter(calls),
                 [](const std::string& script) {
                   return script.rfind("window.__onNativeActivity?.(", 0) == 0;
                 });
    return calls;
  }

  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", "https://fallback.example.dev"}};
  CampusWebViewController host{platform, config};
  FakeWebView* view = nullptr;
};

TEST_F(ActivityDeliveryTest, SnapshotsReachThePageOnlyOnceItHasLoaded) {
  platform.presenceFake.frontmost = FrontmostApplication{"code", "Say \"hi\" 会议"};
  host.startFirstLoad();
  // The monitor waits for the first load, out of the way of the page's start.
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_EQ(platform.presenceFake.watchCount(), 0u);
  platform.schedulerFake.advance(0.5);
  EXPECT_TRUE(activityCalls().empty());

  view->events.onLoadFinished();
  EXPECT_TRUE(host.activityMonitor().isRunning());
  auto calls = activityCalls();
  ASSERT_EQ(calls.size(), 1u) << "the first tick's snapshot reaches the loaded page";
  EXPECT_NE(calls[0].find(R"("appName":"Say \"hi\" 会议")"), std::string::npos) << calls[0];
  EXPECT_EQ(calls[0].substr(calls[0].size() - 2), ");");

  // Identical snapshots keep coming, once a second; a later load starts nothing again.
  platform.schedulerFake.advance(1.0);
  EXPECT_EQ(activityCalls().size(), 2u);
  view->events.onLoadFinished();
  EXPECT_EQ(platform.presenceFake.watchingBeganCount(), 1u);
}

TEST_F(ActivityDeliveryTest, AFailedFirstLoadStartsTheMonitorToo) {
  config.setServerURL("https://elsewhere.example");
  host.startFirstLoad();
  view->events.onProvisionalLoadFailed(LoadFailure{-1004, "Could not connect"});
  EXPECT_TRUE(host.activityMonitor().isRunning());
}

TEST_F(ActivityDeliveryTest, ThePagesChoiceBeforeTheFirstLoadStands) {
  host.startFirstLoad();
  host.settingsPanel().applyNativePrefsPatch({{"activityMonitorEnabled", false}});
  view->events.onLoadFinished();
  EXPECT_FALSE(host.activityMonitor().isRunning());
}

TEST_F(ActivityDeliveryTest, DisabledMonitorStaysStopped) {
  config.setActivityMonitorEnabled(false);
  host.startFirstLoad();
  view->events.onLoadFinished();
  platform.schedulerFake.advance(3.0);
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_TRUE(activityCalls().empty());
  EXPECT_EQ(platform.presenceFake.watchCount(), 0u);
}

}  // namespace
}  // namespace tilewick
