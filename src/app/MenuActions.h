#pragma once

#include "base/Lifetime.h"
#include "platform/Platform.h"
#include "settings/AppConfig.h"
#include "window/CampusWindowController.h"

#include <string>

namespace tilewick {

// The commands of the menu bar, the tray and the shortcuts, by the action names the menus send:
// which of them can be carried out right now, and carrying them out on the page, the window,
// the application or the client's own dialogs.
class MenuActions {
 public:
  MenuActions(Platform& platform, AppConfig& config);
  MenuActions(const MenuActions&) = delete;
  MenuActions& operator=(const MenuActions&) = delete;

  // The window the commands act on, once launching has created it.
  void attachWindowController(CampusWindowController& controller) {
    windowController_ = &controller;
  }

  // Carries out the action by its name; one that isEnabled refuses does nothing.
  void perform(const std::string& action);
  // Whether anything can carry the action out right now; the menus grey out the others.
  bool isEnabled(const std::string& action) const;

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

  // Ends the client, also while dialogs are open.
  void quitClient();

  // The tray's admin console command waits this long after growing the window back into the
  // full window before it clicks, so the page has laid out its full-size toolbar.
  static constexpr double kAdminConsoleClickDelaySeconds = 0.15;

 private:
  void goToMap(const std::string& mapId);
  void clickPageElement(const std::string& id);
  void applyZoom(double zoom);
  void performStandardAction(const std::string& action);
  AlertResponse runModalAlert(const AlertDescription& alert);

  Platform& platform_;
  AppConfig& config_;
  CampusWindowController* windowController_ = nullptr;
  // Non-zero while one of the client's own dialogs runs its modal loop.
  int modalDepth_ = 0;
  Lifetime lifetime_;
};

}  // namespace tilewick
