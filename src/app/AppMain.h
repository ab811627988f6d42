#pragma once

#include "app/MenuActions.h"
#include "base/MessageCatalogue.h"
#include "base/Lifetime.h"
#include "platform/Platform.h"
#include "settings/AppConfig.h"
#include "window/CampusWindowController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // The process became the client's one instance: the menu bar's actions are set up now, so
  // that a launcher's action can reach them before the window exists.
  void handleStartup();
  // The end of launching: the menu bar, the window with the campus, then the tray.
  void openWindowAndTray();
  // A later start of the client: the window comes back if it was hidden, and to the front.
  void handleReopen(bool windowVisible);
  // The process is about to end: the window's mode and frame are saved.
  void saveStateBeforeExit();

  CampusWindowController* windowController() const { return windowController_.get(); }
  StatusItem* statusItem() const { return statusItem_.get(); }
  // What every row of the menu bar and the tray, and every shortcut, carries out.
  MenuActions& menuActions() { return menuActions_; }

  // Links opened with the client: the first one's room, map and position open in the campus.
  void openDeepLinks(const std::vector<std::string>& urls);

  static constexpr const char* kApplicationName = "Tilewick";
  static constexpr const char* kStatusIconName = "app.tilewick.Tilewick";
  static constexpr const char* kStatusFallbackTitle = "⌂";
  static constexpr const char* kStatusTooltip = translatable("Tilewick · 悬浮小窗与考勤");

 private:
  void handleActivate();
  void handleMenuAction(const std::string& action);
  void finishLaunchingOnce();
  void handleOpenUrls(const std::vector<std::string>& urls);
  void setupMainMenu();
  void setupStatusBarItem();
  void connectSwitchServerButton();

  Platform& platform_;
  AppConfig& config_;
  bool launched_ = false;
  bool mainMenuInstalled_ = false;
  std::unique_ptr<StatusItem> statusItem_;
  std::unique_ptr<CampusWindowController> windowController_;
  MenuActions menuActions_{platform_, config_};
  // Lets the menu bar's enabled-state question outlive the delegate safely.
  std::shared_ptr<char> validationToken_ = std::make_shared<char>();
  Lifetime lifetime_;
};

// What `tilewick --help` and `tilewick --version` say.
CommandLineDescription commandLineDescription(const std::string& appVersion);

// Builds the delegate over the given port and runs the application until an explicit quit.
int runTilewick(Platform& platform, const ServerEndpoints& endpoints,
                const std::string& appVersion, int argc, char** argv);

}  // namespace tilewick
