#pragma once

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
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  // Always true: the reopen was handled.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  void applicationWillTerminate();

  CampusWindowController* windowController() const { return windowController_.get(); }
  StatusItem* statusItem() const { return statusItem_.get(); }

  // Links opened with the client: the first one's room, map and position open in the campus.
  void applicationOpenUrls(const std::vector<std::string>& urls);

  // Every row of the menu bar and the tray, and every shortcut, arrives here by its action
  // name. An action that validateAction refuses does nothing.
  void performAction(const std::string& action);
  // Whether anything can carry the action out right now; the menus grey out the others.
  bool validateAction(const std::string& action) const;

  // Page commands of the menu bar.
  void goHQ();
  void goValley();
  void goBeach();
  void goRooftop();
  void openWorldAtlas();
  void openCmdPalette();
  void openBuilder();
  void openJournal();
  void openPhotoCam();
  void openAdminConsole();
  void copyInviteLink();
  void reloadCampus();
  void zoomReset();
  void zoomIn();
  void zoomOut();

  // Window commands shared by the tray and the "视图" menu.
  void toggleMiniCornerWindow();
  void resetMiniWindowPosition();
  void toggleAlwaysOnTop();
  void expandFullCampusWindow();
  void openAppSettings();
  void openAdminConsoleFromTray();

  void showRoomAndServerSheet();
  void showAboutDialog();

  static constexpr const char* kApplicationName = "Tilewick";
  static constexpr const char* kStatusIconName = "app.tilewick.Tilewick";
  static constexpr const char* kStatusFallbackTitle = "⌂";
  static constexpr const char* kStatusTooltip = translatable("Tilewick · 悬浮小窗与考勤");
  // The tray's admin console command waits this long after growing the window back into the
  // full window before it clicks, so the page has laid out its full-size toolbar.
  static constexpr double kAdminConsoleClickDelaySeconds = 0.15;

 private:
  void handleActivate();
  void handleMenuAction(const std::string& action);
  void finishLaunchingOnce();
  void handleOpenUrls(const std::vector<std::string>& urls);
  void setupMainMenu();
  void setupStatusBarItem();
  void connectSwitchServerButton();
  void goToMap(const std::string& mapId);
  void clickPageElement(const std::string& id);
  void applyZoom(double zoom);
  void performStandardAction(const std::string& action);
  // Ends the client, also while dialogs are open.
  void quitClient();
  AlertResponse runModalAlert(const AlertDescription& alert);

  Platform& platform_;
  AppConfig& config_;
  bool launched_ = false;
  bool mainMenuInstalled_ = false;
  // Non-zero while one of the delegate's dialogs runs its modal loop.
  int modalDepth_ = 0;
  std::unique_ptr<StatusItem> statusItem_;
  std::unique_ptr<CampusWindowController> windowController_;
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
