#include "app/AppMain.h"

namespace tilewick {

AppDelegate::AppDelegate(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config) {}

AppDelegate::~AppDelegate() = default;

ApplicationEvents AppDelegate::applicationEvents() {
  ApplicationEvents events;
  events.onActivate = [this] { handleActivate(); };
  events.onWillTerminate = [this] { applicationWillTerminate(); };
  return events;
}

// The application object reports every start as an activation: the first one finishes
// launching, every later one (a second launch of the client) is a reopen.
void AppDelegate::handleActivate() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!launched_) {
    launched_ = true;
    applicationDidFinishLaunching();
    return;
  }
  bool visible = windowController_ && windowController_->window().isVisible();
  applicationShouldHandleReopen(visible);
}

void AppDelegate::applicationDidFinishLaunching() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  windowController_ = std::make_unique<CampusWindowController>(platform_, config_);
  windowController_->showWindow();
  platform_.application().activate();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!hasVisibleWindows && windowController_) windowController_->showWindow();
  platform_.application().activate();
  return true;
}

void AppDelegate::applicationWillTerminate() { TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler()); }

int runTilewick(Platform& platform, const ServerEndpoints& endpoints, int argc, char** argv) {
  AppConfig config(platform.settingsStore(), endpoints);
  AppDelegate delegate(platform, config);
  return platform.application().run(argc, argv, delegate.applicationEvents());
}

}  // namespace tilewick
