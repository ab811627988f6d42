#include "app/AppMain.h"

#include "app/DeepLink.h"
#include "app/LanguageChoice.h"
#include "app/MenuDefinitions.h"
#include "base/MessageCatalogue.h"
#include "page/CampusAddress.h"
#include "window/WindowSystemChoice.h"

namespace tilewick {

AppDelegate::AppDelegate(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config) {}

AppDelegate::~AppDelegate() = default;

ApplicationEvents AppDelegate::applicationEvents() {
  ApplicationEvents events;
  events.onStartup = [this] { handleStartup(); };
  events.onActivate = [this] { handleActivate(); };
  events.onOpenUrls = [this](const std::vector<std::string>& urls) { handleOpenUrls(urls); };
  events.onQuitRequested = [this] { menuActions_.quitClient(); };
  events.onWillTerminate = [this] { saveStateBeforeExit(); };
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
  handleReopen(visible);
}

// A start that carries links is reported as an open instead of an activation. Launching is
// finished first, so that the link's map and position open in the new window rather than only
// its room being remembered.
void AppDelegate::handleOpenUrls(const std::vector<std::string>& urls) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  finishLaunchingOnce();
  openDeepLinks(urls);
}

// Before launching has finished, a menu action can only come from outside: a launcher or dock
// asking the client that it starts for one of its actions. The client then launches as it
// would have, and carries the action out in the new window; a quit needs no window.
void AppDelegate::handleMenuAction(const std::string& action) {
  if (action != "terminate:") finishLaunchingOnce();
  menuActions_.perform(action);
}

void AppDelegate::finishLaunchingOnce() {
  if (launched_) return;
  launched_ = true;
  openWindowAndTray();
}

void AppDelegate::handleStartup() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  setupMainMenu();
}

void AppDelegate::openWindowAndTray() {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  setupMainMenu();
  windowController_ = std::make_unique<CampusWindowController>(platform_, config_);
  menuActions_.attachWindowController(*windowController_);
  connectSwitchServerButton();
  windowController_->showWindow();
  // After the page has been asked for: the tray (the icon theme, the panel's bus) can wait.
  setupStatusBarItem();
  platform_.application().activate();
}

void AppDelegate::handleReopen(bool windowVisible) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!windowVisible && windowController_) windowController_->showWindow();
  platform_.application().activate();
}

void AppDelegate::saveStateBeforeExit() {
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
    return !alive.expired() && menuActions_.isEnabled(action);
  };
  platform_.menuBar().install(mainMenuDescription(kApplicationName), std::move(handlers));
}

void AppDelegate::setupStatusBarItem() {
  statusItem_ = platform_.createStatusItem();
  if (!statusItem_) return;
  if (!statusItem_->setIcon(kStatusIconName)) statusItem_->setLabel(kStatusFallbackTitle);
  statusItem_->setTooltip(tr(kStatusTooltip));
  statusItem_->setMenu(statusMenuDescription(), lifetime_.guard([this](const std::string& action) {
                         menuActions_.perform(action);
                       }));
}

void AppDelegate::connectSwitchServerButton() {
  windowController_->webViewController().onSwitchServerRequested =
      lifetime_.guard([this] { menuActions_.showRoomAndServerSheet(); });
}

// Only the room, map and position travel; the server a link could name is never looked at,
// so a link can only ever open the campus of the server the user chose.
void AppDelegate::openDeepLinks(const std::vector<std::string>& urls) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  std::optional<DeepLink> link = DeepLink::fromOpenedUrls(urls);
  if (!link) return;
  if (link->room && !link->room->empty()) config_.setRoomID(*link->room);
  Url url = buildCampusURL(config_, link->room, link->map, link->x, link->y);
  if (windowController_) {
    windowController_->showWindow();
    windowController_->webViewController().loadCampus(url);
  }
  platform_.application().activate();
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
