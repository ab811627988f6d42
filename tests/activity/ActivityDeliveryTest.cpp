#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tilewick {
namespace {

class ActivityDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.loadView();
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
  host.viewDidLoad();
  EXPECT_TRUE(host.activityMonitor().isRunning());
  platform.schedulerFake.advance(0.5);
  EXPECT_TRUE(activityCalls().empty());  // the first tick's snapshot was dropped

  view->events.onLoadFinished();
  platform.schedulerFake.advance(1.0);
  auto calls = activityCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(R"("appName":"Say \"hi\" 会议")"), std::string::npos) << calls[0];
  EXPECT_EQ(calls[0].substr(calls[0].size() - 2), ");");

  // Identical snapshots keep coming, once a second.
  platform.schedulerFake.advance(1.0);
  EXPECT_EQ(activityCalls().size(), 2u);
}

TEST_F(ActivityDeliveryTest, DisabledMonitorStaysStopped) {
  config.setActivityMonitorEnabled(false);
  host.viewDidLoad();
  view->events.onLoadFinished();
  platform.schedulerFake.advance(3.0);
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_TRUE(activityCalls().empty());
  EXPECT_EQ(platform.presenceFake.watchCount(), 0u);
}

}  // namespace
}  // namespace tilewick
