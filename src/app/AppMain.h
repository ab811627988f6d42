#pragma once

#include "platform/Platform.h"
#include "settings/AppConfig.h"
#include "window/CampusWindowController.h"

#include <memory>

namespace tilewick {

// The application delegate: answers the lifecycle events of the application and owns the one
// window controller from the end of launching until the process ends.
class AppDelegate {
 public:
  AppDelegate(Platform& platform, AppConfig& config);
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;
  ~AppDelegate();

  // The events the application object delivers to this delegate.
  ApplicationEvents applicationEvents();

  void applicationDidFinishLaunching();
  // Always true: the reopen was handled.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  void applicationWillTerminate();

  CampusWindowController* windowController() const { return windowController_.get(); }

 private:
  void handleActivate();

  Platform& platform_;
  AppConfig& config_;
  bool launched_ = false;
  std::unique_ptr<CampusWindowController> windowController_;
};

// Builds the delegate over the given port and runs the application until an explicit quit.
int runTilewick(Platform& platform, const ServerEndpoints& endpoints, int argc, char** argv);

}  // namespace tilewick
