#include "app/AppMain.h"

#include "app/DeepLink.h"
#include "app/LanguageChoice.h"
#include "app/MenuDefinitions.h"
#include "base/MessageCatalogue.h"
#include "app/PageCommands.h"
#include "app/ShellDialogs.h"
#include "window/WindowSystemChoice.h"

#include <map>

namespace tilewick {
namespace {

using Action = void (AppDelegate::*)();

// The delegate's own actions, by the names the menus send.
const std::map<std::string, Action>& ownActions() {
  static const std::map<std::string, Action> actions{
      {"goHQ", &AppDelegate::goHQ},
      {"goValley", &AppDelegate::goValley},
      {"goBeach", &AppDelegate::goBeach},
      {"goRooftop", &AppDelegate::goRooftop},
      {"openWorldAtlas", &AppDelegate::openWorldAtlas},
      {"openCmdPalette", &AppDelegate::openCmdPalette},
      {"openBuilder", &AppDelegate::openBuilder},
      {"openJournal", &AppDelegate::openJournal},
      {"openPhotoCam", &AppDelegate::openPhotoCam},
      {"openAdminConsole", &AppDelegate::openAdminConsole},
      {"copyInviteLink", &AppDelegate::copyInviteLink},
      {"reloadCampus", &AppDelegate::reloadCampus},
      {"zoomReset", &AppDelegate::zoomReset},
      {"zoomIn", &AppDelegate::zoomIn},
      {"zoomOut", &AppDelegate::zoomOut},
      {"toggleMiniCornerWindow", &AppDelegate::toggleMiniCornerWindow},
      {"resetMiniWindowPosition", &AppDelegate::resetMiniWindowPosition},
      {"toggleAlwaysOnTop", &AppDelegate::toggleAlwaysOnTop},
      {"expandFullCampusWindow", &AppDelegate::expandFullCampusWindow},
      {"openAppSettings", &AppDelegate::openAppSettings},
      {"openAdminConsoleFromTray", &AppDelegate::openAdminConsoleFromTray},
      {"showRoomAndServerSheet", &AppDelegate::showRoomAndServerSheet},
      {"showAboutDialog", &AppDelegate::showAboutDialog},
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

AppDelegate::AppDelegate(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config) {}

AppDelegate::~AppDelegate() = default;

ApplicationEvents AppDelegate::applicationEvents() {
  ApplicationEvents events;
  events.onStartup = [this] { applicationWillFinishLaunching(); };
  events.onActivate = [this] { handleActivate(); };
  events.onOpenUrls = [this](const std::vector<std::string>& urls) { handleOpenUrls(urls); };
  events.onQuitRequested = [this] { quitClient(); };
  events.onWillTerminate = [this] { applicationWillTerminate(); };
  return events;
}

// The application object reports every start as an activation: the first one finishes
// launching, every later one (a second launch of the client) is a reopen.
void AppDelegate::handleActivate() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!launched_) {
    finishLaunchingOnce();
    return;
  }
  bool visible = windowController_ && windowController_->window().isVisible();
  applicationShouldHandleReopen(visible);
}

// A start that carries links is reported as an open instead of an activation. Launching is
// finished first, so that the link's map and position open in the new window rather than only
// its room being remembered.
void AppDelegate::handleOpenUrls(const std::vector<std::string>& urls) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  finishLaunchingOnce();
  applicationOpenUrls(urls);
}

// Before launching has finished, a menu action can only come from outside: a launcher or dock
// asking the client that it starts for one of its actions. The client then launches as it
// would have, and carries the action out in the new window; a quit needs no window.
void AppDelegate::handleMenuAction(const std::string& action) {
  if (action != "terminate:") finishLaunchingOnce();
  performAction(action);
}

void AppDelegate::finishLaunchingOnce() {
  if (launched_) return;
  launched_ = true;
  applicationDidFinishLaunching();
}

void AppDelegate::applicationWillFinishLaunching() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  setupMainMenu();
}

void AppDelegate::applicationDidFinishLaunching() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  setupMainMenu();
  windowController_ = std::make_unique<CampusWindowController>(platform_, config_);
  connectSwitchServerButton();
  windowController_->showWindow();
  // After the page has been asked for: the tray (the icon theme, the panel's bus) can wait.
  setupStatusBarItem();
  platform_.application().activate();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!hasVisibleWindows && windowController_) windowController_->showWindow();
  platform_.application().activate();
  return true;
}

void AppDelegate::applicationWillTerminate() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (windowController_) windowController_->persistCurrentWindowGeometry();
}

void AppDelegate::setupMainMenu() {
  if (mainMenuInstalled_) return;
  mainMenuInstalled_ = true;
  MenuBarHandlers handlers;
  handlers.onAction =
      lifetime_.guard([this](const std::string& action) { handleMenuAction(action); });
  // The menu bar belongs to the application object, which outlives the delegate while the
  // process winds down; from then on every action counts as unavailable.
  handlers.isActionEnabled = [this, alive = std::weak_ptr<char>(validationToken_)](
                                 const std::string& action) {
    return !alive.expired() && validateAction(action);
  };
  platform_.menuBar().install(mainMenuDescription(kApplicationName), std::move(handlers));
}

void AppDelegate::setupStatusBarItem() {
  statusItem_ = platform_.createStatusItem();
  if (!statusItem_) return;
  if (!statusItem_->setIcon(kStatusIconName)) statusItem_->setLabel(kStatusFallbackTitle);
  statusItem_->setTooltip(tr(kStatusTooltip));
  statusItem_->setMenu(statusMenuDescription(), lifetime_.guard([this](const std::string& action) {
                         performAction(action);
                       }));
}

void AppDelegate::connectSwitchServerButton() {
  windowController_->webViewController().onSwitchServerRequested =
      lifetime_.guard([this] { showRoomAndServerSheet(); });
}

// ---- Dispatch

void AppDelegate::performAction(const std::string& action) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!validateAction(action)) return;
  if (auto found = ownActions().find(action); found != ownActions().end()) {
    (this->*(found->second))();
  } else {
    performStandardAction(action);
  }
  // The action may have shown, hidden or refocused the window.
  platform_.menuBar().revalidate();
}

// While one of the client's dialogs is up (the delegate's own, a page's alert, a report) only
// its text fields can be acted on, so that no command changes the campus, the window or the
// settings under the open dialog; quitting ends the dialog with everything else.
bool AppDelegate::validateAction(const std::string& action) const {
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

void AppDelegate::performStandardAction(const std::string& action) {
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
    window.miniaturize();
  } else if (action == "performZoom:") {
    window.toggleMaximized();
  } else if (action == "performClose:") {
    windowController_->performClose();
  } else if (action == "toggleFullScreen:") {
    window.toggleFullScreen();
  }
}

// A dialog runs a modal loop of its own, inside which the application's loop cannot end: the
// dialogs close first (each as if dismissed), and none opens after them.
void AppDelegate::quitClient() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  platform_.dialogs().closeAllForQuit();
  platform_.application().quit();
}

// ---- Page commands

void AppDelegate::goHQ() { goToMap("hq"); }
void AppDelegate::goValley() { goToMap("valley"); }
void AppDelegate::goBeach() { goToMap("beach"); }
void AppDelegate::goRooftop() { goToMap("rooftop"); }

void AppDelegate::goToMap(const std::string& mapId) {
  if (windowController_) {
    windowController_->webViewController().sendPageCall(PageCommands::mapJumpScript(mapId));
  }
}

void AppDelegate::openWorldAtlas() { clickPageElement("btnOpenWorldAtlas"); }
void AppDelegate::openCmdPalette() { clickPageElement("btnCmdPalette"); }
void AppDelegate::openBuilder() { clickPageElement("btnBuilderToggle"); }
void AppDelegate::openJournal() { clickPageElement("btnOpenJournal"); }
void AppDelegate::openPhotoCam() { clickPageElement("btnOpenPhotoCam"); }
void AppDelegate::openAdminConsole() { clickPageElement("btnOpenAdminModal"); }

void AppDelegate::clickPageElement(const std::string& id) {
  if (windowController_) windowController_->webViewController().clickElementById(id);
}

void AppDelegate::copyInviteLink() {
  if (windowController_) {
    windowController_->webViewController().sendPageCall(PageCommands::kInviteLinkScript);
  }
}

void AppDelegate::reloadCampus() {
  if (windowController_) windowController_->webViewController().reloadCampus();
}

void AppDelegate::zoomReset() { applyZoom(PageCommands::kActualSize); }

void AppDelegate::zoomIn() {
  if (!windowController_) return;
  double current = windowController_->webViewController().currentZoom;
  applyZoom(PageCommands::steppedZoom(current, PageCommands::kZoomStep));
}

void AppDelegate::zoomOut() {
  if (!windowController_) return;
  double current = windowController_->webViewController().currentZoom;
  applyZoom(PageCommands::steppedZoom(current, -PageCommands::kZoomStep));
}

void AppDelegate::applyZoom(double zoom) {
  if (!windowController_) return;
  CampusWebViewController& page = windowController_->webViewController();
  page.currentZoom = zoom;
  if (WebView* webView = page.webView()) webView->setZoomLevel(zoom);
}

// ---- Window commands

void AppDelegate::toggleMiniCornerWindow() {
  if (windowController_) {
    windowController_->showWindow();
    windowController_->setMiniWindowMode(!windowController_->isMiniWindowMode(),
                                         config_.lastMiniPinned(), true);
  }
  platform_.application().activate();
}

void AppDelegate::resetMiniWindowPosition() {
  if (windowController_) {
    windowController_->showWindow();
    windowController_->resetMiniWindowPosition();
  }
  platform_.application().activate();
}

void AppDelegate::toggleAlwaysOnTop() {
  if (windowController_) windowController_->setAlwaysOnTop(!windowController_->isAlwaysOnTop());
}

void AppDelegate::expandFullCampusWindow() {
  if (windowController_) {
    windowController_->showWindow();
    windowController_->setMiniWindowMode(false, false, true);
  }
  platform_.application().activate();
}

void AppDelegate::openAppSettings() {
  if (windowController_) windowController_->openSettingsPanel();
}

// Every invocation schedules its own click; none replaces an earlier one.
void AppDelegate::openAdminConsoleFromTray() {
  expandFullCampusWindow();
  platform_.scheduler().postAfter(kAdminConsoleClickDelaySeconds, lifetime_.guard([this] {
    if (windowController_) {
      windowController_->webViewController().clickElementById("btnOpenAdminModal");
    }
  }));
}

// ---- Deep links

// Only the room, map and position travel; the server a link could name is never looked at,
// so a link can only ever open the campus of the server the user chose.
void AppDelegate::applicationOpenUrls(const std::vector<std::string>& urls) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  std::optional<DeepLink> link = DeepLink::fromOpenedUrls(urls);
  if (!link) return;
  if (link->room && !link->room->empty()) config_.setRoomID(*link->room);
  Url url = config_.buildCampusURL(link->room, link->map, link->x, link->y);
  if (windowController_) {
    windowController_->showWindow();
    windowController_->webViewController().loadCampus(url);
  }
  platform_.application().activate();
}

// ---- Dialogs

AlertResponse AppDelegate::runModalAlert(const AlertDescription& alert) {
  ++modalDepth_;
  platform_.menuBar().revalidate();
  AlertResponse response = platform_.dialogs().runAlert(alert);
  --modalDepth_;
  platform_.menuBar().revalidate();
  return response;
}

void AppDelegate::showRoomAndServerSheet() {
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
  if (windowController_) windowController_->webViewController().loadCampus(config_.buildCampusURL());
}

void AppDelegate::showAboutDialog() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (modalDepth_ > 0) return;
  runModalAlert(ShellDialogs::about(config_));
}

CommandLineDescription commandLineDescription(const std::string& appVersion) {
  CommandLineDescription commandLine;
  commandLine.parameterText = "[tilewick://…]";
  commandLine.summary =
      tr("The desktop client of the Tilewick pixel-art virtual office; a tilewick:// link opens "
         "the campus at its room, map and position.");
  commandLine.versionText = std::string(AppDelegate::kApplicationName) + " " + appVersion;
  commandLine.versionOptionHelp = tr("Show the version and exit");
  return commandLine;
}

int runTilewick(Platform& platform, const ServerEndpoints& endpoints,
                const std::string& appVersion, int argc, char** argv) {
  useMemberLanguage(platform.fileSystem(), LocaleEnvironment::fromProcess(),
                    buildShippedCatalogues());
  AppConfig config(platform.settingsStore(), endpoints, appVersion);
  AppDelegate delegate(platform, config);
  platform.application().describeCommandLine(commandLineDescription(appVersion));
  chooseWindowSystem(platform.windowSystems());
  return platform.application().run(argc, argv, delegate.applicationEvents());
}

}  // namespace tilewick
