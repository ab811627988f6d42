/*
 * Tests window placement and the campus window's behaviour. The free functions of ScreenFitting
 * fit frames to the monitors, and decideStartup reads the saved mode. CampusWindowController
 * drives one window and one web view built through FakePlatform, reads and writes geometry, mode
 * and pin through AppConfig, and tells the page its state by running scripts such as
 * window.__setNativeMiniWindow?.(mini, pinned). Moves are saved only after a delay on the
 * platform's scheduler, so tests advance schedulerFake before looking at the store. A frame change
 * the controller asks for counts as a transition until the window reports it settled. The last
 * test checks that two kinds of alert dialog wait for each other.
 */
#include "fake/FakePlatform.h"
#include "window/CampusWindowController.h"
#include "window/ScreenFitting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tilewick {
namespace {

// The controller loads this address with "?room=main" appended.
constexpr const char* kDefault = "https://campus.example.test";

// The first screen whose area overlaps the frame wins. A frame overlapping none, or no frame at
// all, gets the first screen's area.
TEST(ScreenFittingTest, BestScreenIsTheFirstIntersectingThenMainThenFallback) {
  FakeDisplays displays;
  displays.screenList = {Screen{{0, 25, 1440, 875}}, Screen{{1440, 0, 1920, 1080}}};
  EXPECT_EQ(bestScreenVisibleFrame(Rect{1500, 100, 800, 600}, displays), (Rect{1440, 0, 1920, 1080}));
  EXPECT_EQ(bestScreenVisibleFrame(Rect{5000, 5000, 800, 600}, displays), (Rect{0, 25, 1440, 875}));
  EXPECT_EQ(bestScreenVisibleFrame(std::nullopt, displays), (Rect{0, 25, 1440, 875}));
  EXPECT_EQ(bestScreenVisibleFrame(Rect{1440, 0, 10, 10}, displays), (Rect{1440, 0, 1920, 1080}))
      << "a frame that only touches the first monitor's edge belongs to the second";
  displays.screenList.clear();
  // With no screens at all, the kFallbackScreenArea constant is used.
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
  // The work area spans x 0 to 1440 and y 25 to 900. A 1000 by 700 frame at (3000, 2000) moves to
  // x = 1440 - 1000 = 440 and y = 900 - 700 = 200. A frame larger than the area becomes the area.
  // One below 980 by 640 grows to that size. Coordinates round half away from zero: 10.5 to 11,
  // 700.4 to 700.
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
  // On a monitor left of zero, -1200.5 rounds away from zero to -1201.
  displays.screenList = {Screen{{-1440, 0, 1440, 900}}};
  EXPECT_EQ(clampedFullFrame(Rect{-1200.5, 0, 1000, 700}, displays), (Rect{-1201, 0, 1000, 700}));
  displays.screenList.clear();
  // The fallback area's right edge puts the 1000-wide frame at 440, as on the laptop.
  EXPECT_EQ(clampedFullFrame(Rect{5000, 0, 1000, 700}, displays), (Rect{440, 0, 1000, 700}))
      << "no monitor at all uses the fallback area";
}

TEST(ScreenFittingTest, ClampedMiniFrame) {
  const Screen laptop{{0, 25, 1440, 875}};
  const Screen second{{1440, 0, 1920, 1080}};
  struct Case {
    const char* what;
    std::vector<Screen> screens;
    std::optional<Rect> saved;
    std::optional<Screen> fallbackScreen;
    Rect expected;
  };
  // The default panel is 344 by 242, 18 in from the area's right edge and 18 from its low-y edge:
  // 1440 - 18 - 344 = 1078 and 25 + 18 = 43. A placed panel is held to between 304 by 210 and 640
  // by 460 and kept 6 from every edge, so (2000, 900, 700, 500) becomes 640 by 460 at 1440 - 6 -
  // 640 = 794 and 900 - 6 - 460 = 434. A 350 by 250 screen shrinks the default to 350 - 18 - 6 =
  // 326 wide. When the area is smaller than the minimum, the minimum size wins and the panel
  // sticks out past the low edges, as in -10 = 300 - 6 - 304.
  const Case cases[] = {
      {"default corner of the window's screen", {laptop}, std::nullopt, laptop,
       {1078, 43, 344, 242}},
      {"default corner of the main screen", {laptop, second}, std::nullopt, std::nullopt,
       {1078, 43, 344, 242}},
      {"default corner of the window's screen, not the main one", {laptop, second}, std::nullopt,
       second, {2998, 18, 344, 242}},
      {"a tiny screen keeps the minimum size and lets it stick out", {}, std::nullopt,
       Screen{{0, 0, 320, 200}}, {-2, 18, 304, 210}},
      {"a screen a little smaller than the panel shrinks it", {}, std::nullopt,
       Screen{{0, 0, 350, 250}}, {6, 18, 326, 226}},
      {"no screen at all: the fallback area", {}, std::nullopt, std::nullopt,
       {1078, 18, 344, 242}},
      {"too large and off screen: largest size, right and top margins", {laptop},
       Rect{2000, 900, 700, 500}, laptop, {794, 434, 640, 460}},
      {"too small and fractional: grown and rounded", {laptop}, Rect{100.4, 50.5, 300, 200},
       laptop, {100, 51, 304, 210}},
      {"kept off the bottom-left edges", {laptop}, Rect{0, 0, 400, 300}, laptop,
       {6, 31, 400, 300}},
      {"stays on the second monitor, whatever the fallback screen", {laptop, second},
       Rect{2500, 500, 400, 300}, laptop, {2500, 500, 400, 300}},
      {"on a vanished monitor: moved to the main one", {laptop}, Rect{2500, 500, 400, 300}, second,
       {1034, 500, 400, 300}},
      {"on a monitor narrower than the limits allow", {Screen{{0, 0, 300, 200}}},
       Rect{50, 50, 500, 400}, std::nullopt, {-10, -16, 304, 210}},
  };
  for (const Case& c : cases) {
    // Fresh displays for each case, so no screen list carries over.
    FakeDisplays displays;
    displays.screenList = c.screens;
    EXPECT_EQ(CampusWindowController::clampedMiniFrame(c.saved, c.fallbackScreen, displays),
              c.expected)
        << c.what;
  }
}

TEST(ScreenFittingTest, LiesOnScreensOnlyWhenWhollyOnTheWorkAreas) {
  FakeDisplays displays;
  displays.screenList = {Screen{{0, 0, 1920, 1080}}, Screen{{1920, 0, 1920, 1080}}};
  // A frame must lie wholly inside the union of the work areas, not inside one area.
  EXPECT_TRUE(liesOnScreens(Rect{100, 100, 800, 600}, displays));
  EXPECT_TRUE(liesOnScreens(Rect{1500, 100, 800, 600}, displays)) << "across two monitors";
  // Edges are rounded first, so -0.4 counts as 0.
  EXPECT_TRUE(liesOnScreens(Rect{-0.4, 0, 800, 600}, displays)) << "rounding";
  EXPECT_FALSE(liesOnScreens(Rect{3800, 18, 344, 242}, displays)) << "partly off the right";
  displays.screenList.pop_back();
  EXPECT_FALSE(liesOnScreens(Rect{3478, 18, 344, 242}, displays)) << "on the unplugged monitor";
  EXPECT_FALSE(liesOnScreens(Rect{1886, 18, 344, 242}, displays)) << "34 pixels left";
}

TEST(StartupDecisionTest, FromTheSettings) {
  struct Case {
    const char* mode;        // null: not stored
    const char* lastMini;    // null: not stored
    const char* lastPinned;  // null: not stored
    StartupDecision expected;
  };
  // Each decision is the mini choice, then the pin. Mode "full" gives no mini. An absent,
  // "remember" or unknown mode follows the stored last mini mode, which is false when absent. The
  // pin follows the stored pin, true by default, even in full mode.
  const Case cases[] = {
      {"full", "true", nullptr, {false, true}},
      {"remember", nullptr, nullptr, {false, true}},
      {nullptr, "true", "false", {true, false}},
      {"mini", "false", nullptr, {true, true}},
      {"bogus", "true", "true", {true, true}},
  };
  for (const Case& c : cases) {
    FakeSettingsStore store;
    // An empty second server address; none of these cases needs it.
    AppConfig config{store, {kDefault, ""}};
    if (c.mode) store.write(AppConfig::startupModeKey, c.mode);
    if (c.lastMini) store.write(AppConfig::lastMiniModeKey, c.lastMini);
    if (c.lastPinned) store.write(AppConfig::lastMiniPinnedKey, c.lastPinned);
    EXPECT_EQ(decideStartup(config), c.expected) << (c.mode ? c.mode : "-");
  }
}

class CampusWindowControllerTest : public ::testing::Test {
 protected:
  // Settings must be written before build, because the controller fits and places the window while
  // it is constructed. The window and view are then the newest the platform created.
  std::unique_ptr<CampusWindowController> build() {
    auto controller = std::make_unique<CampusWindowController>(platform, config);
    window = platform.windows.back();
    view = platform.webViews.back();
    return controller;
  }
  FakePlatform platform;
  // Declared after platform, whose settings store it is built on.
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
  // The room is the default "main", added as a query to the server address.
  EXPECT_EQ(view->loads, std::vector<std::string>{std::string(kDefault) + "?room=main"});
  EXPECT_FALSE(window->visible) << "the delegate shows it";
  // With no saved frame, the window is centred once at its creation size, 1440 by 900.
  EXPECT_EQ(window->centerCount, 1) << "no saved frame: centred at its creation size";
  EXPECT_EQ(window->currentFrame.width, 1440);
  EXPECT_EQ(window->currentFrame.height, 900);
  EXPECT_FALSE(controller->savedFullFrame());
}

TEST_F(CampusWindowControllerTest, RestoresTheSavedFullFrameFitted) {
  // At x 1000 a 1000-wide frame sticks out of the 1440 area, so it moves to 440; its 700.5 height
  // rounds to 701. The fitted frame is what savedFullFrame reports, and no centring takes place.
  config.setSavedFullWindowFrame(Rect{1000, 100, 1000, 700.5});
  auto controller = build();
  EXPECT_EQ(window->currentFrame, (Rect{440, 100, 1000, 701}));
  EXPECT_EQ(controller->savedFullFrame(), window->currentFrame);
  EXPECT_EQ(window->centerCount, 0);
}

TEST_F(CampusWindowControllerTest, FinishedPageLearnsTheWindowModeAndFullScreenRelays) {
  auto controller = build();
  // When a load finishes, the page first learns the full-screen state (false), then the mode and
  // pin (false, false).
  view->events.onLoadFinished();
  ASSERT_GE(view->scripts.size(), 2u);
  EXPECT_EQ(view->scripts[0], "window.__setMacOSFullScreen && window.__setMacOSFullScreen(false)");
  EXPECT_EQ(view->scripts[1], "window.__setNativeMiniWindow?.(false, false);");
  view->scripts.clear();
  // Each toggle relays the new full-screen state to the page: true, then false.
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
  // A close request hides the window rather than ending it. openSettingsPanel shows it again,
  // clicks the page's settings button by script and activates the application once.
  window->events.onCloseRequested();
  EXPECT_FALSE(window->visible);
  controller->openSettingsPanel();
  EXPECT_TRUE(window->visible);
  EXPECT_NE(view->scripts.back().find("getElementById('btnOpenAppSettings')"), std::string::npos);
  EXPECT_EQ(platform.applicationFake.activateCount, 1);
}

// The mini corner panel, the pin and the remembered geometry. The fake screen's work area is
// (0, 25, 1440, 875), where the default panel corner is (1078, 43, 344, 242).
class MiniWindowTest : public CampusWindowControllerTest {
 protected:
  // Missing keys read as "<absent>", so a comparison shows absence plainly.
  std::string setting(const char* key) {
    return platform.settings.read(key).value_or("<absent>");
  }
  std::string lastScript() { return view->scripts.empty() ? "" : view->scripts.back(); }
  // The default corner for the fake screen's work area.
  static constexpr Rect kCorner{1078, 43, 344, 242};
};

TEST_F(MiniWindowTest, EnteringShrinksIntoTheCornerAndLeavingGrowsBack) {
  config.setSavedFullWindowFrame(Rect{100, 100, 1000, 700});
  config.setMiniWindowOpacity(0.8);
  auto controller = build();
  // The arguments are mini, pinned and animated; here the change is animated. Entering applies the
  // panel's size limits, hides the title bar and toolbar, floats when pinned, applies the stored
  // opacity, shows the window on all workspaces, and saves the mini frame, the full frame, the
  // mode and the pin.
  controller->setMiniWindowMode(true, true, true);
  EXPECT_TRUE(controller->isMiniWindowMode());
  EXPECT_TRUE(controller->isAlwaysOnTop());
  EXPECT_FALSE(controller->isApplyingTransition());
  EXPECT_EQ(window->currentFrame, kCorner);
  EXPECT_TRUE(window->frameHistory.back().animated);
  EXPECT_EQ(window->minimumSize, (std::pair<double, double>{304, 210}));
  EXPECT_EQ(window->maximumSize, (std::pair<double, double>{640, 460}));
  EXPECT_FALSE(window->titleBarVisible);
  EXPECT_FALSE(window->toolbarVisible);
  EXPECT_TRUE(window->floating);
  EXPECT_EQ(window->opacity, 0.8);
  EXPECT_TRUE(window->onAllWorkspaces);
  // The corner is saved at once on entry, not after the delay.
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}");
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{100, 100}, {1000, 700}}");
  EXPECT_EQ(setting(AppConfig::lastMiniModeKey), "true");
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "true");
  EXPECT_EQ(lastScript(), "window.__setNativeMiniWindow?.(true, true);");

  // The user drags the panel: the mode, the pin and the new frame are saved.
  window->currentFrame = Rect{900, 300, 400, 280};
  // A move is saved only after kGeometrySaveDelaySeconds has passed on the scheduler.
  window->events.onMove();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{900, 300}, {400, 280}}");

  // Leaving without animation restores the saved full frame, without centring, and undoes every
  // mini setting. The stored mini frame stays the dragged one.
  controller->setMiniWindowMode(false, false, false);
  EXPECT_FALSE(controller->isMiniWindowMode());
  EXPECT_FALSE(controller->isAlwaysOnTop());
  EXPECT_EQ(window->currentFrame, (Rect{100, 100, 1000, 700}));
  EXPECT_FALSE(window->frameHistory.back().animated);
  EXPECT_EQ(window->centerCount, 0);
  EXPECT_EQ(window->minimumSize, (std::pair<double, double>{980, 640}));
  EXPECT_EQ(window->maximumSize, std::nullopt);
  EXPECT_TRUE(window->titleBarVisible);
  EXPECT_TRUE(window->toolbarVisible);
  EXPECT_FALSE(window->floating);
  EXPECT_EQ(window->opacity, 1.0);
  EXPECT_FALSE(window->onAllWorkspaces);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{900, 300}, {400, 280}}");
  EXPECT_EQ(setting(AppConfig::lastMiniModeKey), "false");
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "true") << "leaving keeps the pin setting";
  EXPECT_EQ(lastScript(), "window.__setNativeMiniWindow?.(false, false);");

  // Re-entering places the panel at the saved frame; the pin argument is false, so the panel does
  // not float.
  controller->setMiniWindowMode(true, false, true);
  EXPECT_EQ(window->currentFrame, (Rect{900, 300, 400, 280})) << "back where the user left it";
  EXPECT_FALSE(window->floating);
}

TEST_F(MiniWindowTest, ASmallFullWindowIsNotRememberedAndNothingRememberedIsCentred) {
  auto controller = build();
  // 880 wide is below the full window's 980 minimum.
  window->currentFrame = Rect{10, 40, 880, 700};
  window->events.onResize();
  // Because of that width, entering mini records no full frame, in memory or in the store.
  controller->setMiniWindowMode(true, true, false);
  EXPECT_FALSE(controller->savedFullFrame());
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "<absent>");
  const int centred = window->centerCount;
  // With nothing remembered, leaving centres the window at its creation size.
  controller->setMiniWindowMode(false, false, true);
  EXPECT_EQ(window->centerCount, centred + 1);
  EXPECT_EQ(window->currentFrame.width, 1440);
  EXPECT_EQ(window->currentFrame.height, 900);
}

TEST_F(MiniWindowTest, RequestsForTheModeAlreadyShownOnlyChangeThePin) {
  auto controller = build();
  const size_t scripts = view->scripts.size();
  const size_t framesBefore = window->frameHistory.size();
  // From full mode, a request for full mode changes nothing: no frame, no script, and the pinned
  // argument is ignored.
  controller->setMiniWindowMode(false, true, true);
  EXPECT_EQ(window->frameHistory.size(), framesBefore);
  EXPECT_EQ(view->scripts.size(), scripts) << "full to full does nothing";

  controller->setMiniWindowMode(true, true, true);
  const size_t frames = window->frameHistory.size();
  // In mini mode, a mini request only updates the pin: floating turns off, the pin is saved and
  // the page is told.
  controller->setMiniWindowMode(true, false, true);
  EXPECT_EQ(window->frameHistory.size(), frames) << "the panel stays where it is";
  EXPECT_FALSE(controller->isAlwaysOnTop());
  EXPECT_FALSE(window->floating);
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "false");
  EXPECT_EQ(lastScript(), "window.__setNativeMiniWindow?.(true, false);");
}

TEST_F(MiniWindowTest, PinningTheFullWindowFloatsItUntilTheNextModeChange) {
  auto controller = build();
  // Pinning the full window floats it but is not saved; the page hears (false, true).
  controller->setAlwaysOnTop(true);
  EXPECT_TRUE(window->floating);
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "<absent>");
  EXPECT_EQ(lastScript(), "window.__setNativeMiniWindow?.(false, true);");
  // Entering mini unpinned drops the float from full mode.
  controller->setMiniWindowMode(true, false, true);
  EXPECT_FALSE(window->floating);
  controller->setAlwaysOnTop(true);
  // In mini mode, the pin is written to the store.
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "true") << "in mini mode the pin is saved";
  controller->setMiniWindowMode(false, false, true);
  EXPECT_FALSE(window->floating);
}

TEST_F(MiniWindowTest, ResetSnapsThePanelToItsCorner) {
  config.setLastMiniPinned(false);
  config.setSavedMiniWindowFrame(Rect{500, 500, 400, 300});
  auto controller = build();
  // From full mode, reset enters mini mode pinned, despite the stored false, and uses the default
  // corner instead of the saved (500, 500) frame.
  controller->resetMiniWindowPosition();
  EXPECT_TRUE(controller->isMiniWindowMode());
  EXPECT_TRUE(controller->isAlwaysOnTop()) << "from full mode it always pins";
  EXPECT_EQ(window->currentFrame, kCorner);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}");

  // In mini mode it goes to the corner of the monitor the panel is on and keeps the rest.
  controller->setAlwaysOnTop(false);
  platform.displaysFake.screenList.push_back(Screen{{1440, 0, 1920, 1080}});
  // The window's screen tells the controller which monitor the panel is on.
  window->screen = Screen{{1440, 0, 1920, 1080}};
  window->currentFrame = Rect{2000, 400, 400, 300};
  window->events.onMove();
  const size_t scripts = view->scripts.size();
  controller->resetMiniWindowPosition();
  // The corner of the second monitor: 1440 + 1920 - 18 - 344 = 2998, and 0 + 18 = 18.
  EXPECT_EQ(window->currentFrame, (Rect{2998, 18, 344, 242}));
  EXPECT_TRUE(window->frameHistory.back().animated);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{2998, 18}, {344, 242}}");
  EXPECT_FALSE(controller->isAlwaysOnTop());
  EXPECT_FALSE(controller->isApplyingTransition());
  EXPECT_EQ(view->scripts.size(), scripts) << "the page's state is unchanged";
}

TEST_F(MiniWindowTest, TheControllersOwnMovesAreNotSavedUntilTheWindowHasSettled) {
  auto controller = build();
  // Holding frame changes keeps them pending until settleFrames, so the transition stays in
  // progress.
  window->holdFrameChanges = true;
  controller->setMiniWindowMode(true, true, true);
  EXPECT_TRUE(controller->isApplyingTransition());
  // Intermediate frames of the animation, reported while the change is carried out.
  for (const Rect& step : {Rect{900, 20, 900, 600}, Rect{1050, 40, 500, 350}}) {
    window->currentFrame = step;
    window->events.onMove();
    window->events.onResize();
  }
  // Frames reported during the transition are not saved; the store still holds the corner saved on
  // entry.
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}");
  // Once the window settles, the transition ends and later moves count again.
  window->settleFrames();
  EXPECT_FALSE(controller->isApplyingTransition());
  // This move comes after settling, so it is saved after the usual delay.
  window->currentFrame = Rect{1000, 100, 344, 242};
  window->events.onMove();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1000, 100}, {344, 242}}");

  // Only the latest transition's end clears the flag.
  controller->setMiniWindowMode(false, false, true);
  controller->setMiniWindowMode(true, true, true);
  // Each transition leaves its own pending settle callback.
  ASSERT_EQ(window->pendingSettled.size(), 2u);
  // The first transition's end must not clear the flag while the later one is still running.
  window->pendingSettled[0]();
  EXPECT_TRUE(controller->isApplyingTransition());
  window->pendingSettled[1]();
  EXPECT_FALSE(controller->isApplyingTransition());
}

TEST_F(MiniWindowTest, ClosingSavesEvenDuringATransition) {
  auto controller = build();
  controller->showWindow();
  window->holdFrameChanges = true;
  // Entering mini unpinned while frame changes are held.
  controller->setMiniWindowMode(true, false, true);
  // A step of the animation is on screen: the panel's own frame is the one saved.
  window->currentFrame = Rect{1000, 60, 350, 250};
  // Close saves at once, and during a transition it saves the frame asked for, the corner, rather
  // than the step on screen. The unpinned state is saved too.
  window->events.onCloseRequested();
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}");
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "false");
}

// A window manager may keep the window off the frame asked for (inside the work area, as each
// step of the animation allowed). Switching back and forth never turns that into the frame
// of either mode; what the user does afterwards is saved as always.
TEST_F(MiniWindowTest, WhereTheWindowManagerLeftTheWindowIsNeverSavedAsAMode) {
  config.setSavedFullWindowFrame(Rect{100, 100, 1200, 800});
  auto controller = build();
  window->holdFrameChanges = true;
  const Rect corner{1078, 43, 344, 242};
  // Three rounds show that the saved frames do not drift when the mode is switched back and forth.
  for (int round = 0; round < 3; ++round) {
    controller->setMiniWindowMode(true, true, true);
    // The window manager leaves the panel at a frame other than the corner asked for.
    window->currentFrame = Rect{502, 193, 640, 443};
    window->events.onMove();
    window->settleFrames();
    // Reported before settling, that frame is not saved.
    EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}") << round;
    controller->persistCurrentWindowGeometry();
    EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}") << round;

    controller->setMiniWindowMode(false, false, true);
    EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{1078, 43}, {344, 242}}") << round;
    // The same holds in full mode: the saved full frame stays (100, 100, 1200, 800).
    window->currentFrame = Rect{60, 0, 1200, 800};
    window->events.onMove();
    window->settleFrames();
    controller->persistCurrentWindowGeometry();
    EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{100, 100}, {1200, 800}}") << round;
  }
  // After the rounds, entering still aims at the original corner.
  controller->setMiniWindowMode(true, true, true);
  EXPECT_EQ(window->currentFrame, corner);
  window->settleFrames();

  // A move after the window has settled counts as the member's and is saved.
  window->currentFrame = Rect{900, 300, 344, 242};
  window->events.onMove();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{900, 300}, {344, 242}}") << "the user's move";
}

// A monitor unplugged under the window, or plugged, or given another size: a window that no
// longer lies on the monitors comes back by the fitting rules of a start, once the changes
// have settled; what the window manager did meanwhile is not saved as the member's.
TEST_F(MiniWindowTest, AWindowLeftOffTheMonitorsComesBackOnceTheyHaveChanged) {
  const Screen left{{0, 0, 1920, 1080}};
  const Screen right{{1920, 0, 1920, 1080}};
  // A refit waits until the screens have gone unchanged for this long.
  const double settle = CampusWindowController::kScreenChangeSettleSeconds;
  struct Case {
    const char* what;
    bool mini;
    // A frame the member moved the window to, else the corner the controller chose.
    std::optional<Rect> moved;
    std::vector<Screen> after;
    Rect expected;
  };
  // On the left monitor, 1920 wide, the corner is 1920 - 18 - 344 = 1558 at y 18. A placed
  // 400-wide panel at x 3000 comes to 1920 - 6 - 400 = 1514. A 1200-wide full window at 2200 comes
  // to 1920 - 1200 = 720. In the last case the window already lies on the left monitor, so the
  // window manager's nudge to x 101 stays.
  const Case cases[] = {
      {"the panel in its corner goes into the corner of what is left", true, std::nullopt,
       {left}, {1920 - 18 - 344, 18, 344, 242}},
      {"a panel the member placed is fitted", true, Rect{3000, 500, 400, 300}, {left},
       {1920 - 6 - 400, 500, 400, 300}},
      {"a full window keeps its size", false, Rect{2200, 100, 1200, 800}, {left},
       {720, 100, 1200, 800}},
      {"a full window larger than the smaller monitor shrinks", false,
       Rect{1950, 0, 1900, 1000}, {Screen{{0, 0, 1280, 720}}}, {0, 0, 1280, 720}},
      {"a window on a monitor that stays is left where it is", false,
       Rect{100, 100, 1200, 800}, {left}, {101, 100, 1200, 800}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.displaysFake.screenList = {left, right};
    AppConfig config{platform.settings, {kDefault, ""}};
    // The full cases start from their moved frame as the saved full frame, which the controller
    // restores while it is built.
    config.setSavedFullWindowFrame(c.mini ? Rect{100, 100, 1200, 800} : *c.moved);
    CampusWindowController controller(platform, config);
    FakeWindow& window = *platform.windows.back();
    // On the right monitor, the default corner lands at 3478, which unplugging that monitor leaves
    // off screen.
    window.screen = right;
    // Not animated, so the corner is applied at once.
    if (c.mini) controller.setMiniWindowMode(true, true, false);
    if (c.moved && c.mini) {
      window.currentFrame = *c.moved;
      window.events.onMove();
    }
    // Let pending saves happen, so the values captured next are the ones from before the change.
    platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
    const std::string savedMini = platform.settings.read(AppConfig::miniFrameKey).value_or("");
    const std::string savedFull = platform.settings.read(AppConfig::fullFrameKey).value_or("");
    const Rect before = window.currentFrame;

    // The screens change, and the window manager nudges the window by one pixel.
    platform.displaysFake.changeScreens(c.after);
    // The window manager moves the window on its own before the client fits it.
    window.currentFrame = Rect{before.x + 1, before.y, before.width, before.height};
    window.events.onMove();
    platform.schedulerFake.advance(settle / 2);
    // A second change restarts the wait, so after two half-waits no refit has happened.
    platform.displaysFake.changeScreens(c.after);
    platform.schedulerFake.advance(settle / 2);
    EXPECT_EQ(window.currentFrame, (Rect{before.x + 1, before.y, before.width, before.height}))
        << c.what << ": only after the last change has settled";
    // The rest of the wait and a save delay pass: the refit is done, and any save it would cause
    // would have run by now.
    platform.schedulerFake.advance(settle / 2 + CampusWindowController::kGeometrySaveDelaySeconds);
    EXPECT_EQ(window.currentFrame, c.expected)
        << c.what;
    // Neither the nudge nor the refit reaches the store.
    EXPECT_EQ(platform.settings.read(AppConfig::miniFrameKey).value_or(""), savedMini) << c.what;
    EXPECT_EQ(platform.settings.read(AppConfig::fullFrameKey).value_or(""), savedFull) << c.what;
  }
}

// A native Wayland window: the compositor places it and keeps its position to itself, and
// nothing keeps it above. No frame is saved from it, and the page never hears it pinned.
TEST_F(MiniWindowTest, ANativeWaylandWindowSavesNoFrameAndIsNeverShownPinned) {
  // With both abilities off, the stored mini mode and pin start the window in mini mode.
  platform.windowAbilities = WindowAbilities{false, false};
  config.setSavedFullWindowFrame(Rect{100, 100, 1000, 700});
  config.setSavedMiniWindowFrame(Rect{900, 300, 400, 280});
  config.setLastMiniPinned(true);
  config.setLastMiniMode(true);
  auto controller = build();
  EXPECT_TRUE(controller->isMiniWindowMode());
  // Finds the newest mode script, skipping any other scripts run since.
  auto lastModeScript = [this] {
    auto found = std::find_if(view->scripts.rbegin(), view->scripts.rend(), [](const auto& script) {
      return script.find("__setNativeMiniWindow") != std::string::npos;
    });
    return found == view->scripts.rend() ? std::string() : *found;
  };
  view->events.onLoadFinished();
  EXPECT_EQ(lastModeScript(), "window.__setNativeMiniWindow?.(true, false);");
  // The controller keeps the pin, but the page still hears unpinned, because nothing can hold this
  // window above.
  controller->setAlwaysOnTop(true);
  EXPECT_EQ(lastModeScript(), "window.__setNativeMiniWindow?.(true, false);");
  EXPECT_TRUE(controller->isAlwaysOnTop()) << "the member's pin stays for where it holds";

  // Moves in either mode, even after the save delay, leave both saved frames as they were before
  // build.
  window->currentFrame = Rect{0, 0, 400, 280};
  window->events.onMove();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  controller->setMiniWindowMode(false, false, false);
  window->currentFrame = Rect{0, 0, 1000, 700};
  window->events.onMove();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  controller->setMiniWindowMode(true, true, false);
  controller->persistCurrentWindowGeometry();
  // Even an explicit persist keeps the frames set before build.
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{100, 100}, {1000, 700}}");
  EXPECT_EQ(setting(AppConfig::miniFrameKey), "{{900, 300}, {400, 280}}");
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "true");

  const size_t placements = window->frameHistory.size();
  // After a screen change has settled, no placement is made.
  platform.displaysFake.changeScreens({Screen{{0, 0, 800, 600}}});
  platform.schedulerFake.advance(CampusWindowController::kScreenChangeSettleSeconds);
  EXPECT_EQ(window->frameHistory.size(), placements)
      << "the compositor keeps its window on its outputs";
}

TEST_F(MiniWindowTest, FullScreenKeepsTheFullFrameFromBefore) {
  // Startup mode "full" overrides the stored last mini mode, so the window starts in full mode,
  // and the first save writes false.
  platform.settings.write(AppConfig::startupModeKey, "full");
  platform.settings.write(AppConfig::lastMiniModeKey, "true");
  config.setSavedFullWindowFrame(Rect{100, 100, 1000, 700});
  auto controller = build();
  // The full-screen frame reported by the resize is not stored as the full frame; the frame from
  // before full screen stays.
  window->toggleFullScreen();
  window->currentFrame = Rect{0, 0, 1440, 900};
  window->events.onResize();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  EXPECT_EQ(setting(AppConfig::lastMiniModeKey), "false");
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{100, 100}, {1000, 700}}");
  EXPECT_EQ(controller->savedFullFrame(), (Rect{100, 100, 1000, 700}));

  // Entering mini mode leaves full screen first, and the screen's frame is not remembered.
  controller->setMiniWindowMode(true, true, true);
  // Entering mini mode leaves full screen, and the store still holds the frame from before it.
  EXPECT_FALSE(window->fullScreen);
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{100, 100}, {1000, 700}}");
  controller->setMiniWindowMode(false, false, true);
  EXPECT_EQ(window->currentFrame, (Rect{100, 100, 1000, 700}));

  // Back in a normal full window, a resize is saved again.
  window->currentFrame = Rect{50, 60, 1200, 800};
  window->events.onResize();
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{50, 60}, {1200, 800}}");
  EXPECT_EQ(controller->savedFullFrame(), window->currentFrame);
}

TEST_F(MiniWindowTest, ADragIsSavedOnceAfterItsLastStepAndAtOnceOnClose) {
  auto controller = build();
  controller->showWindow();
  platform.schedulerFake.runPending();
  const int writesBefore = platform.settings.writeCount;
  // 500 moves, with 0.01 s advanced every tenth step, 0.5 s in all.
  for (int step = 0; step < 500; ++step) {
    window->currentFrame = Rect{100.0 + step, 100, 1000, 700};
    window->events.onMove();
    if (step % 10 == 0) platform.schedulerFake.advance(0.01);
  }
  // The bound allows at most four writes for the whole drag.
  EXPECT_LE(platform.settings.writeCount - writesBefore, 2 * 2) << "a write or two, not 500";
  platform.schedulerFake.advance(CampusWindowController::kGeometrySaveDelaySeconds);
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{599, 100}, {1000, 700}}") << "the last frame";
  const int settled = platform.settings.writeCount;
  // Five more seconds bring no write, so no save is left pending.
  platform.schedulerFake.advance(5);
  EXPECT_EQ(platform.settings.writeCount, settled) << "nothing more once the drag ended";

  window->currentFrame = Rect{20, 30, 1000, 700};
  window->events.onMove();
  // Close saves the latest move without waiting for the delay.
  window->events.onCloseRequested();
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{20, 30}, {1000, 700}}") << "no wait on close";
  window->currentFrame = Rect{40, 30, 1000, 700};
  // Persist saves the current frame even though no move was reported.
  controller->persistCurrentWindowGeometry();
  EXPECT_EQ(setting(AppConfig::fullFrameKey), "{{40, 30}, {1000, 700}}") << "nor at quit";
}

TEST_F(MiniWindowTest, SettingsThatCannotBeSavedAreReportedOnce) {
  auto controller = build();
  view->events.onLoadFinished();
  // From here every store write fails; entering mini mode and unpinning both try to write.
  platform.settings.failWrites = true;
  controller->setMiniWindowMode(true, true, false);
  controller->setAlwaysOnTop(false);
  // The report is posted to the scheduler, not shown inside setMiniWindowMode.
  EXPECT_TRUE(platform.dialogsFake.shown.empty()) << "not from inside the change";
  platform.schedulerFake.runPending();
  ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_EQ(platform.dialogsFake.shown[0].messageText, "设置无法保存");
  // The failed value still reads back from the store.
  EXPECT_EQ(setting(AppConfig::lastMiniPinnedKey), "false") << "kept for this run";
  const auto unsavedCalls = [&] {
    return std::count_if(view->scripts.begin(), view->scripts.end(), [](const std::string& s) {
      // Counts scripts that start with the unsaved-settings call, since rfind at 0 matches a
      // prefix.
      return s.rfind("window.__onNativeSettingsUnsaved?.(\"", 0) == 0;
    });
  };
  EXPECT_EQ(unsavedCalls(), 1);

  // Twenty more failing saves, one each second.
  for (int step = 0; step < 20; ++step) {
    window->currentFrame = Rect{900.0 + step, 300, 400, 280};
    window->events.onMove();
    platform.schedulerFake.advance(1);
  }
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u) << "one message, not one per write";
  EXPECT_EQ(unsavedCalls(), 1);
  // A finished load tells the page again, but the dialog is not repeated.
  view->events.onLoadFinished();
  EXPECT_EQ(unsavedCalls(), 2) << "a reloaded page learns it again";
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u);
}

TEST_F(MiniWindowTest, StartsInTheCornerBeforeTheWindowIsShown) {
  // A stored startup mode of "mini" places the window at the saved mini frame without animation,
  // before it is shown, and hides the title bar.
  platform.settings.write(AppConfig::startupModeKey, "mini");
  config.setLastMiniPinned(false);
  config.setSavedMiniWindowFrame(Rect{300, 200, 400, 300});
  auto controller = build();
  EXPECT_TRUE(controller->isMiniWindowMode());
  EXPECT_FALSE(controller->isAlwaysOnTop());
  EXPECT_EQ(window->currentFrame, (Rect{300, 200, 400, 300}));
  EXPECT_FALSE(window->frameHistory.back().animated);
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(window->titleBarVisible);
  ASSERT_TRUE(window->events.onMove) << "window notifications are connected after it";
  // The page learns the mode when the load finishes, with the stored pin, false.
  view->events.onLoadFinished();
  EXPECT_NE(std::find(view->scripts.begin(), view->scripts.end(),
                      "window.__setNativeMiniWindow?.(true, false);"),
            view->scripts.end())
      << "a freshly loaded page learns the mode";
}

TEST_F(MiniWindowTest, SettingsPanelFromMiniModeGrowsBackAndClicksLater) {
  auto controller = build();
  controller->setMiniWindowMode(true, true, true);
  view->scripts.clear();
  // From mini mode, opening settings leaves mini mode with an animated change and activates the
  // application at once.
  controller->openSettingsPanel();
  EXPECT_FALSE(controller->isMiniWindowMode());
  EXPECT_TRUE(window->frameHistory.back().animated);
  EXPECT_EQ(platform.applicationFake.activateCount, 1) << "activated at once";
  auto clicked = [&] {
    for (const std::string& script : view->scripts) {
      if (script.find("getElementById('btnOpenAppSettings')") != std::string::npos) return true;
    }
    return false;
  };
  // The click runs later than 0.15 s but within 0.161 s after the panel opens.
  platform.schedulerFake.advance(0.15);
  EXPECT_FALSE(clicked());
  platform.schedulerFake.advance(0.011);
  EXPECT_TRUE(clicked());
}

TEST_F(MiniWindowTest, PageHostRequestsReachTheWindow) {
  config.setMiniWindowOpacity(0.7);
  auto controller = build();
  // The page-side controller whose callbacks the page's requests reach.
  CampusWebViewController& page = controller->webViewController();
  // In full mode an opacity change leaves the window opaque.
  page.onMiniOpacityChanged();
  EXPECT_EQ(window->opacity, 1.0) << "the full window stays opaque";
  // Entering mini mode applies the stored 0.7.
  page.onMiniModeRequested(true, false);
  EXPECT_TRUE(controller->isMiniWindowMode());
  EXPECT_TRUE(window->frameHistory.back().animated);
  EXPECT_EQ(window->opacity, 0.7);
  // A stored 0.3 reads as 0.65, so that is what reaches the window.
  config.setMiniWindowOpacity(0.3);
  page.onMiniOpacityChanged();
  EXPECT_EQ(window->opacity, 0.65);
  page.onAlwaysOnTopRequested(true);
  EXPECT_TRUE(window->floating);
  window->currentFrame = Rect{200, 200, 400, 300};
  page.onResetMiniRequested();
  EXPECT_EQ(window->currentFrame, kCorner);
  page.onMiniModeRequested(false, true);
  EXPECT_FALSE(controller->isMiniWindowMode());
}

}  // namespace
}  // namespace tilewick

namespace tilewick {
namespace {

// The report that settings cannot be saved and the question before a saved image replaces a
// file never stand open together: whichever comes second waits until the first is answered,
// and both answers still count.
TEST(ClientAlertsTest, TheSettingsReportAndTheReplaceQuestionWaitForEachOther) {
  // Each order is run in its own fresh platform and controller.
  enum class First { ReplaceQuestion, SettingsReport };
  for (First first : {First::ReplaceQuestion, First::SettingsReport}) {
    FakePlatform platform;
    AppConfig config{platform.settings, {kDefault, ""}};
    CampusWindowController controller{platform, config};
    FakeWebView& view = *platform.webViews.back();
    FakeDialogs& dialogs = platform.dialogsFake;
    const std::string document = std::string(kDefault) + "/?room=main";
    // The message below names this document as both of its addresses, and the view reports the
    // same document.
    view.document = document;
    view.events.onLoadFinished();
    // An existing picture.png makes the save ask before replacing it.
    platform.filesFake.files["/home/user/Pictures/picture.png"] = "old";
    // The page asks to save an image given as a data URL; the path then comes from the save
    // dialog's answer.
    view.events.onScriptMessage(ScriptMessage{
        "nativeApp",
        {{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", "data:image/png;base64,YWJj"}},
        document, document});
    // A failed room write, then a turn of the main loop, where the settings report comes up.
    const auto failASettingsWrite = [&] {
      platform.settings.failWrites = true;
      config.setRoomID("Lobby");
      platform.schedulerFake.runPending();  // the report's turn on the main loop
    };
    // One queued answer for each of the two dialogs.
    dialogs.answers = {AlertResponse{0, {}}, AlertResponse{0, {}}};
    // Runs while the first dialog is open and clears itself, so the second dialog does not start
    // it again. It starts the other alert at that point.
    dialogs.whileRunning = [&] {
      dialogs.whileRunning = nullptr;
      if (first == First::ReplaceQuestion) {
        failASettingsWrite();
      } else {
        dialogs.answerSave("/home/user/Pictures/picture");
      }
    };
    // Starts whichever alert comes first.
    if (first == First::ReplaceQuestion) {
      dialogs.answerSave("/home/user/Pictures/picture");
    } else {
      failASettingsWrite();
    }

    // The second dialog waited: never more than one was open.
    EXPECT_EQ(dialogs.mostOpenAtOnce, 1);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    const bool questionFirst = first == First::ReplaceQuestion;
    EXPECT_EQ(dialogs.shown[questionFirst ? 0 : 1].messageText, "“picture.png”已存在。要替换它吗？");
    EXPECT_EQ(dialogs.shown[questionFirst ? 1 : 0].messageText, "设置无法保存");
    // The file was replaced, so the replace answer counted even when the question had to wait.
    EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "abc") << "replaced as answered";
  }
}

}  // namespace
}  // namespace tilewick
