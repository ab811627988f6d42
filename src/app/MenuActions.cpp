#include "app/MenuActions.h"

#include "app/PageCommands.h"
#include "app/ShellDialogs.h"
#include "page/CampusAddress.h"

#include <map>
#include <optional>

namespace tilewick {
namespace {

using Action = void (MenuActions::*)();

// The client's own actions, by the names the menus send.
const std::map<std::string, Action>& ownActions() {
  static const std::map<std::string, Action> actions{
      {"goHQ", &MenuActions::goHQ},
      {"goValley", &MenuActions::goValley},
      {"goBeach", &MenuActions::goBeach},
      {"goRooftop", &MenuActions::goRooftop},
      {"openWorldAtlas", &MenuActions::openWorldAtlas},
      {"openCmdPalette", &MenuActions::openCmdPalette},
      {"openBuilder", &MenuActions::openBuilder},
      {"openJournal", &MenuActions::openJournal},
      {"openPhotoCam", &MenuActions::openPhotoCam},
      {"openAdminConsole", &MenuActions::openAdminConsole},
      {"copyInviteLink", &MenuActions::copyInviteLink},
      {"reloadCampus", &MenuActions::reloadCampus},
      {"zoomReset", &MenuActions::zoomReset},
      {"zoomIn", &MenuActions::zoomIn},
      {"zoomOut", &MenuActions::zoomOut},
      {"toggleMiniCornerWindow", &MenuActions::toggleMiniCornerWindow},
      {"resetMiniWindowPosition", &MenuActions::resetMiniWindowPosition},
      {"toggleAlwaysOnTop", &MenuActions::toggleAlwaysOnTop},
      {"expandFullCampusWindow", &MenuActions::expandFullCampusWindow},
      {"openAppSettings", &MenuActions::openAppSettings},
      {"openAdminConsoleFromTray", &MenuActions::openAdminConsoleFromTray},
      {"showRoomAndServerSheet", &MenuActions::showRoomAndServerSheet},
      {"showAboutDialog", &MenuActions::showAboutDialog},
  };
  return actions;
}

// The standard editing actions go to whatever has the keyboard focus.
std::optional<EditingCommand> editingCommandFor(const std::string& action) {
  static const std::map<std::string, EditingCommand> commands{
      {"undo:", EditingCommand::Undo}, {"redo:", EditingCommand::Redo},
      {"cut:", EditingCommand::Cut},   {"copy:", EditingCommand::Copy},
      {"paste:", EditingCommand::Paste}, {"selectAll:", EditingCommand::SelectAll},
  };
  auto found = commands.find(action);
  if (found == commands.end()) return std::nullopt;
  return found->second;
}

// The standard window actions act on the main window and need it on screen.
bool isWindowAction(const std::string& action) {
  return action == "performMiniaturize:" || action == "performZoom:" ||
         action == "performClose:" || action == "toggleFullScreen:";
}

}  // namespace

MenuActions::MenuActions(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config) {}

// ---- Dispatch

void MenuActions::perform(const std::string& action) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!isEnabled(action)) return;
  if (auto found = ownActions().find(action); found != ownActions().end()) {
    (this->*(found->second))();
  } else {
    performStandardAction(action);
  }
  // The action may have shown, hidden or refocused the window.
  platform_.menuBar().revalidate();
}

// While one of the client's dialogs is up (its own, a page's alert, a report) only its text
// fields can be acted on, so that no command changes the campus, the window or the settings
// under the open dialog; quitting ends the dialog with everything else.
bool MenuActions::isEnabled(const std::string& action) const {
  if (auto command = editingCommandFor(action)) {
    return platform_.editingTarget().canPerform(*command);
  }
  if (action == "terminate:") return true;
  if (modalDepth_ > 0 || platform_.dialogs().alertOpen()) return false;
  if (ownActions().count(action)) return true;
  if (isWindowAction(action)) return windowController_ && windowController_->window().isVisible();
  // Hiding other applications has no meaning on this desktop, and the client's menu bar sits
  // in its own window, so "show all" can only be chosen when nothing of the client is hidden.
  if (action == "hideOtherApplications:" || action == "unhideAllApplications:") return false;
  return action == "hide:";
}

void MenuActions::performStandardAction(const std::string& action) {
  if (auto command = editingCommandFor(action)) {
    platform_.editingTarget().perform(*command);
    return;
  }
  if (action == "terminate:") {
    quitClient();
    return;
  }
  if (!windowController_) return;
  Window& window = windowController_->window();
  if (action == "hide:") {
    window.hide();
  } else if (action == "performMiniaturize:") {
    window.minimize();
  } else if (action == "performZoom:") {
    window.toggleMaximized();
  } else if (action == "performClose:") {
    windowController_->closeWindow();
  } else if (action == "toggleFullScreen:") {
    window.toggleFullScreen();
  }
}

// A dialog runs a modal loop of its own, inside which the application's loop cannot end: the
// dialogs close first (each as if dismissed), and none opens after them.
void MenuActions::quitClient() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  platform_.dialogs().closeAllForQuit();
  platform_.application().quit();
}

// ---- Page commands

void MenuActions::goHQ() { goToMap("hq"); }
void MenuActions::goValley() { goToMap("valley"); }
void MenuActions::goBeach() { goToMap("beach"); }
void MenuActions::goRooftop() { goToMap("rooftop"); }

void MenuActions::goToMap(const std::string& mapId) {
  if (windowController_) {
    windowController_->webViewController().sendPageCall(PageCommands::mapJumpScript(mapId));
  }
}

void MenuActions::openWorldAtlas() { clickPageElement("btnOpenWorldAtlas"); }
void MenuActions::openCmdPalette() { clickPageElement("btnCmdPalette"); }
void MenuActions::openBuilder() { clickPageElement("btnBuilderToggle"); }
void MenuActions::openJournal() { clickPageElement("btnOpenJournal"); }
void MenuActions::openPhotoCam() { clickPageElement("btnOpenPhotoCam"); }
void MenuActions::openAdminConsole() { clickPageElement("btnOpenAdminModal"); }

void MenuActions::clickPageElement(const std::string& id) {
  if (windowController_) windowController_->webViewController().clickElementById(id);
}

void MenuActions::copyInviteLink() {
  if (windowController_) {
    windowController_->webViewController().sendPageCall(PageCommands::kInviteLinkScript);
  }
}

void MenuActions::reloadCampus() {
  if (windowController_) windowController_->webViewController().reloadCampus();
}

void MenuActions::zoomReset() { applyZoom(PageCommands::kActualSize); }

void MenuActions::zoomIn() {
  if (!windowController_) return;
  double current = windowController_->webViewController().currentZoom;
  applyZoom(PageCommands::steppedZoom(current, PageCommands::kZoomStep));
}

void MenuActions::zoomOut() {
  if (!windowController_) return;
  double current = windowController_->webViewController().currentZoom;
  applyZoom(PageCommands::steppedZoom(current, -PageCommands::kZoomStep));
}

void MenuActions::applyZoom(double zoom) {
  if (!windowController_) return;
  CampusWebViewController& page = windowController_->webViewController();
  page.currentZoom = zoom;
  if (WebView* webView = page.webView()) webView->setZoomLevel(zoom);
}

// ---- Window commands

void MenuActions::toggleMiniCornerWindow() {
  if (windowController_) {
    windowController_->showWindow();
    windowController_->setMiniWindowMode(!windowController_->isMiniWindowMode(),
                                         config_.lastMiniPinned(), true);
  }
  platform_.application().activate();
}

void MenuActions::resetMiniWindowPosition() {
  if (windowController_) {
    windowController_->showWindow();
    windowController_->resetMiniWindowPosition();
  }
  platform_.application().activate();
}

void MenuActions::toggleAlwaysOnTop() {
  if (windowController_) windowController_->setAlwaysOnTop(!windowController_->isAlwaysOnTop());
}

void MenuActions::expandFullCampusWindow() {
  if (windowController_) {
    windowController_->showWindow();
    windowController_->setMiniWindowMode(false, false, true);
  }
  platform_.application().activate();
}

void MenuActions::openAppSettings() {
  if (windowController_) windowController_->openSettingsPanel();
}

// Every invocation schedules its own click; none replaces an earlier one.
void MenuActions::openAdminConsoleFromTray() {
  expandFullCampusWindow();
  platform_.scheduler().postAfter(kAdminConsoleClickDelaySeconds, lifetime_.guard([this] {
    if (windowController_) {
      windowController_->webViewController().clickElementById("btnOpenAdminModal");
    }
  }));
}

// ---- Dialogs

AlertResponse MenuActions::runModalAlert(const AlertDescription& alert) {
  ++modalDepth_;
  platform_.menuBar().revalidate();
  AlertResponse response = platform_.dialogs().runAlert(alert);
  --modalDepth_;
  platform_.menuBar().revalidate();
  return response;
}

void MenuActions::showRoomAndServerSheet() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  // The error overlay's button can be pressed while a dialog is up only through the tray or
  // a second path into the same modal loop; one dialog at a time.
  if (modalDepth_ > 0) return;
  AlertResponse response = runModalAlert(ShellDialogs::roomAndServer(config_));
  if (response.button != ShellDialogs::kConnectButton) return;
  if (response.fieldTexts.size() <= ShellDialogs::kServerField) return;
  if (response.checkBoxTicked) config_.clearFrameMediaAnswers();
  config_.setRoomID(response.fieldTexts[ShellDialogs::kRoomField]);
  config_.setServerURL(response.fieldTexts[ShellDialogs::kServerField]);
  if (windowController_) windowController_->webViewController().loadCampus(buildCampusURL(config_));
}

void MenuActions::showAboutDialog() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (modalDepth_ > 0) return;
  runModalAlert(ShellDialogs::about(config_));
}

}  // namespace tilewick
