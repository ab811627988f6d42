#include "fake/FakePlatform.h"
#include "window/CampusWindowController.h"
#include "window/ScreenFitting.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";

TEST(ScreenFittingTest, BestScreenIsTheFirstIntersectingThenMainThenFallback) {
  FakeDisplays displays;
  displays.screenList = {Screen{{0, 25, 1440, 875}}, Screen{{1440, 0, 1920, 1080}}};
  EXPECT_EQ(bestScreenVisibleFrame(Rect{1500, 100, 800, 600}, displays), (Rect{1440, 0, 1920, 1080}));
  EXPECT_EQ(bestScreenVisibleFrame(Rect{5000, 5000, 800, 600}, displays), (Rect{0, 25, 1440, 875}));
  EXPECT_EQ(bestScreenVisibleFrame(std::nullopt, displays), (Rect{0, 25, 1440, 875}));
  EXPECT_EQ(bestScreenVisibleFrame(Rect{1440, 0, 10, 10}, displays), (Rect{1440, 0, 1920, 1080}))
      << "a frame that only touches the first monitor's edge belongs to the second";
  displays.screenList.clear();
  EXPECT_EQ(bestScreenVisibleFrame(Rect{0, 0, 100, 100}, displays), kFallbackScreenArea);
}

TEST(ScreenFittingTest, ClampedFullFrame) {
  FakeDisplays displays;
  displays.screenList = {Screen{{0, 25, 1440, 875}}};
  struct Case {
    const char* what;
    Rect saved;
    Rect expected;
  };
  const Case cases[] = {
      {"fits as it is", {100, 100, 1000, 700}, {100, 100, 1000, 700}},
      {"on a missing monitor", {3000, 2000, 1000, 700}, {440, 200, 1000, 700}},
      {"larger than the work area", {-50, 0, 2000, 1200}, {0, 25, 1440, 875}},
      {"grown to the minimum", {10, 30, 950, 600}, {10, 30, 980, 640}},
      {"sticking out on the right", {1000, 100, 1000, 700}, {440, 100, 1000, 700}},
      {"halves away from zero", {10.5, 100.5, 1000.5, 700.4}, {11, 101, 1001, 700}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clampedFullFrame(c.saved, displays), c.expected) << c.what;
  }
  EXPECT_EQ(clampedFullFrame(std::nullopt, displays), std::nullopt);
  displays.screenList = {Screen{{-1440, 0, 1440, 900}}};
  EXPECT_EQ(clampedFullFrame(Rect{-1200.5, 0, 1000, 700}, displays), (Rect{-1201, 0, 1000, 700}));
  displays.screenList.clear();
  EXPECT_EQ(clampedFullFrame(Rect{5000, 0, 1000, 700}, displays), (Rect{440, 0, 1000, 700}))
      << "no monitor at all uses the fallback area";
}

TEST(StartupDecisionTest, FromTheSettings) {
  struct Case {
    const char* mode;        // null: not stored
    const char* lastMini;    // null: not stored
    const char* lastPinned;  // null: not stored
    StartupDecision expected;
  };
  const Case cases[] = {
      {"full", "true", nullptr, {false, true}},
      {"remember", nullptr, nullptr, {false, true}},
      {nullptr, "true", "false", {true, false}},
      {"mini", "false", nullptr, {true, true}},
      {"bogus", "true", "true", {true, true}},
  };
  for (const Case& c : cases) {
    FakeSettingsStore store;
    AppConfig config{store, {kDefault, ""}};
    if (c.mode) store.write(AppConfig::startupModeKey, c.mode);
    if (c.lastMini) store.write(AppConfig::lastMiniModeKey, c.lastMini);
    if (c.lastPinned) store.write(AppConfig::lastMiniPinnedKey, c.lastPinned);
    EXPECT_EQ(decideStartup(config), c.expected) << (c.mode ? c.mode : "-");
  }
}

class CampusWindowControllerTest : public ::testing::Test {
 protected:
  std::unique_ptr<CampusWindowController> build() {
    auto controller = std::make_unique<CampusWindowController>(platform, config);
    window = platform.windows.back();
    view = platform.webViews.back();
    return controller;
  }
  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, ""}};
  FakeWindow* window = nullptr;
  FakeWebView* view = nullptr;
};

TEST_F(CampusWindowControllerTest, BuildsTheWindowAroundThePageAndStartsLoading) {
  auto controller = build();
  EXPECT_EQ(window->appearance.title, "Tilewick");
  EXPECT_TRUE(window->appearance.preferDarkTheme);
  EXPECT_EQ(window->minimumSize, (std::pair<double, double>{980, 640}));
  EXPECT_EQ(window->content, view);
  EXPECT_EQ(view->loads, std::vector<std::string>{std::string(kDefault) + "?room=main"});
  EXPECT_FALSE(window->visible) << "the delegate shows it";
  EXPECT_EQ(window->centerCount, 1) << "no saved frame: centred at its creation size";
  EXPECT_EQ(window->currentFrame.width, 1440);
  EXPECT_EQ(window->currentFrame.height, 900);
  EXPECT_FALSE(controller->savedFullFrame());
}

TEST_F(CampusWindowControllerTest, RestoresTheSavedFullFrameFitted) {
  config.setSavedFullWindowFrame(Rect{1000, 100, 1000, 700.5});
  auto controller = build();
  EXPECT_EQ(window->currentFrame, (Rect{440, 100, 1000, 701}));
  EXPECT_EQ(controller->savedFullFrame(), window->currentFrame);
  EXPECT_EQ(window->centerCount, 0);
}

TEST_F(CampusWindowControllerTest, FinishedPageLearnsTheWindowModeAndFullScreenRelays) {
  auto controller = build();
  view->events.onLoadFinished();
  ASSERT_GE(view->scripts.size(), 2u);
  EXPECT_EQ(view->scripts[0], "window.__setMacOSFullScreen && window.__setMacOSFullScreen(false)");
  EXPECT_EQ(view->scripts[1], "window.__setNativeMiniWindow?.(false, false);");
  view->scripts.clear();
  window->toggleFullScreen();
  window->toggleFullScreen();
  EXPECT_EQ(view->scripts,
            (std::vector<std::string>{
                "window.__setMacOSFullScreen && window.__setMacOSFullScreen(true)",
                "window.__setMacOSFullScreen && window.__setMacOSFullScreen(false)"}));
}

TEST_F(CampusWindowControllerTest, CloseHidesAndSettingsPanelShowsAndClicks) {
  auto controller = build();
  controller->showWindow();
  window->events.onCloseRequested();
  EXPECT_FALSE(window->visible);
  controller->openSettingsPanel();
  EXPECT_TRUE(window->visible);
  EXPECT_NE(view->scripts.back().find("getElementById('btnOpenAppSettings')"), std::string::npos);
  EXPECT_EQ(platform.applicationFake.activateCount, 1);
}

}  // namespace
}  // namespace tilewick
