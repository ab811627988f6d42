#include "window/CampusWindowController.h"

#include "window/ScreenFitting.h"

#include "base/MessageCatalogue.h"

namespace tilewick {
namespace {

// The page hears this text as it is written here; the alert shows it in the member's language.
constexpr const char* kSettingsUnsavedText = translatable(
    "无法写入设置文件（文件夹只读或磁盘已满）。本次运行中的更改仍然有效，但退出后将会丢失。");

// A full window smaller than this is not worth remembering when the panel takes its place.
constexpr double kSavableFullWidth = 900;
constexpr double kSavableFullHeight = 580;

}  // namespace

StartupDecision decideStartup(const AppConfig& config) {
  const std::string mode = config.startupMode();
  StartupDecision decision;
  if (mode == "mini") {
    decision.mini = true;
  } else if (mode == "full") {
    decision.mini = false;
  } else {
    decision.mini = config.lastMiniMode();
  }
  decision.pinned = config.lastMiniPinned();
  return decision;
}

CampusWindowController::CampusWindowController(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config) {
  webViewController_ = std::make_unique<CampusWebViewController>(platform_, config_);
  window_ = platform_.createWindow();
  webViewController_->buildWebView();
  window_->setContent(*webViewController_->webView());
  webViewController_->attachToWindow(*window_);
  // The page first: the rest of the window is built while the engine starts its processes.
  webViewController_->startFirstLoad();
  window_->configure(WindowAppearance{"Tilewick", CampusWebViewController::kRootBackground, true});
  window_->setMinimumSize(kMinimumFullWidth, kMinimumFullHeight);
  window_->setContentSize(kInitialWidth, kInitialHeight);
  startupDecision_ = decideStartup(config_);
  restoreFullFrame();
  connectPageHostCallbacks();
  connectSettingsFailureReport();
  // The window is already in its corner the first time it is shown.
  if (startupDecision_.mini) setMiniWindowMode(true, startupDecision_.pinned, false);
  // Last, so that no window notification reaches a half-built controller.
  window_->setEvents(makeWindowEvents());
  platform_.displays().setOnScreensChanged(lifetime_.guard([this] { handleScreensChanged(); }));
}

CampusWindowController::~CampusWindowController() {
  platform_.displays().setOnScreensChanged({});
}

bool CampusWindowController::knowsPosition() const { return window_->abilities().knowsPosition; }

bool CampusWindowController::pinnedAsShown() const {
  return isAlwaysOnTop_ && window_->abilities().keepsAbove;
}

void CampusWindowController::syncPageWithMode() {
  webViewController_->syncMiniWindowState(isMiniWindowMode_, pinnedAsShown());
}

void CampusWindowController::restoreFullFrame() {
  std::optional<Rect> frame = clampedFullFrame(config_.savedFullWindowFrame(), platform_.displays());
  beginTransition();
  if (frame) {
    savedFullFrame_ = frame;
    placeWindow(*frame, false);
  } else {
    // Centred at its first size, the window is what the window manager makes of it, decorations
    // and all: its own frame is the one to remember.
    window_->center();
    placedFrame_.reset();
  }
  endTransition();
}

void CampusWindowController::placeWindow(const Rect& frame, bool animated) {
  window_->setFrame(frame, animated);
  placedFrame_ = frame;
}

Rect CampusWindowController::rememberedFrame() const {
  return placedFrame_.value_or(window_->frame());
}

void CampusWindowController::connectPageHostCallbacks() {
  webViewController_->onPageFinished = lifetime_.guard([this] {
    syncPageWithMode();
    webViewController_->settingsPanel().pushNativePrefs();
  });
  webViewController_->onMiniModeRequested = lifetime_.guard(
      [this](bool mini, bool pinned) { setMiniWindowMode(mini, pinned, true); });
  webViewController_->onAlwaysOnTopRequested =
      lifetime_.guard([this](bool on) { setAlwaysOnTop(on); });
  webViewController_->onMiniOpacityChanged = lifetime_.guard([this] { applyMiniOpacity(); });
  webViewController_->onResetMiniRequested =
      lifetime_.guard([this] { resetMiniWindowPosition(); });
}

WindowEvents CampusWindowController::makeWindowEvents() {
  WindowEvents events;
  events.onMove = lifetime_.guard([this] { handleMoveOrResize(); });
  events.onResize = lifetime_.guard([this] { handleMoveOrResize(); });
  events.onFullScreenChanged =
      lifetime_.guard([this](bool isFullScreen) { handleFullScreenChanged(isFullScreen); });
  events.onCloseRequested = lifetime_.guard([this] { closeWindow(); });
  return events;
}

void CampusWindowController::beginTransition() {
  isApplyingTransition_ = true;
  ++transitionSerial_;
}

void CampusWindowController::endTransition(std::function<void()> whenSettled) {
  const unsigned long serial = transitionSerial_;
  window_->whenFrameSettled(lifetime_.guard([this, serial, whenSettled = std::move(whenSettled)] {
    // A later transition that is still running keeps the flag.
    if (serial == transitionSerial_) isApplyingTransition_ = false;
    if (whenSettled) whenSettled();
  }));
}

void CampusWindowController::handleFullScreenChanged(bool isFullScreen) {
  webViewController_->setFullScreenState(isFullScreen);
}

// Only the user's moves and resizes are remembered; the controller's own are saved by the
// steps that make them.
void CampusWindowController::handleMoveOrResize() {
  if (isApplyingTransition_ || !knowsPosition()) return;
  placedFrame_.reset();
  miniInCorner_ = isMiniWindowMode_ && isInMiniCorner(window_->frame(), platform_.displays());
  if (geometrySavePending_) return;
  geometrySavePending_ = true;
  platform_.scheduler().postAfter(kGeometrySaveDelaySeconds, lifetime_.guard([this] {
    geometrySavePending_ = false;
    if (!isApplyingTransition_) persistCurrentWindowGeometry();
  }));
}

// The report waits for the main loop: a failed write may happen deep inside a page message or
// a window notification, where a modal alert must not start.
void CampusWindowController::connectSettingsFailureReport() {
  config_.onSaveFailed = lifetime_.guard([this] {
    platform_.scheduler().post(lifetime_.guard([this] { reportSettingsUnsaved(); }));
  });
}

void CampusWindowController::reportSettingsUnsaved() {
  webViewController_->settingsPanel().reportSettingsUnsaved(kSettingsUnsavedText);
  AlertDescription alert;
  alert.title = "Tilewick";
  alert.messageText = tr("设置无法保存");
  alert.informativeText = tr(kSettingsUnsavedText);
  alert.buttons = {tr("好")};
  alert.cancelButton = 0;
  webViewController_->alerts().show(std::move(alert));
}

// Closing hides the window: the client keeps running and the window comes back on reopen.
// Its geometry is saved first, even in the middle of a transition.
void CampusWindowController::closeWindow() {
  persistCurrentWindowGeometry();
  window_->hide();
}

void CampusWindowController::showWindow() { window_->present(); }

void CampusWindowController::openSettingsPanel() {
  showWindow();
  if (isMiniWindowMode_) {
    // The panel is too small for the settings: grow back first and click once the page has
    // the room.
    setMiniWindowMode(false, false, true);
    platform_.scheduler().postAfter(kSettingsClickDelaySeconds, lifetime_.guard([this] {
      webViewController_->clickElementById("btnOpenAppSettings");
    }));
  } else {
    webViewController_->clickElementById("btnOpenAppSettings");
  }
  platform_.application().activate();
}

void CampusWindowController::setMiniWindowMode(bool mini, bool pinned, bool animated) {
  if (!window_) return;
  if (mini == isMiniWindowMode_) {
    if (mini) setAlwaysOnTop(pinned);
    return;
  }
  beginTransition();
  if (mini) {
    enterMiniMode(pinned, animated);
  } else {
    leaveMiniMode(animated);
  }
  // The web engine does not show a canvas again that the page hid in the mini window until
  // the page draws into it: the page is drawn anew once it has the full window back, and again
  // once the window manager has placed the full frame.
  if (mini) {
    endTransition();
  } else {
    webViewController_->repaintPage();
    endTransition(lifetime_.guard([this] { webViewController_->repaintPage(); }));
  }
}

void CampusWindowController::enterMiniMode(bool pinned, bool animated) {
  // A full-screen window is left first. Its frame is the screen's, not one the user chose, so
  // the full frame from before full screen stays the one to come back to.
  const bool wasFullScreen = window_->isFullScreen();
  if (wasFullScreen) window_->toggleFullScreen();
  const Rect current = rememberedFrame();
  if (!wasFullScreen && knowsPosition() && current.width >= kSavableFullWidth &&
      current.height >= kSavableFullHeight) {
    savedFullFrame_ = current;
    config_.setSavedFullWindowFrame(current);
  }
  isMiniWindowMode_ = true;
  isAlwaysOnTop_ = pinned;
  config_.setLastMiniMode(true);
  config_.setLastMiniPinned(pinned);
  window_->setMinimumSize(kMinimumMiniWidth, kMinimumMiniHeight);
  window_->setMaximumSize(std::pair{kMaximumMiniWidth, kMaximumMiniHeight});
  window_->setToolbarVisible(false);
  window_->setTitleBarVisible(false);
  window_->setFloating(pinned);
  window_->setOpacity(config_.miniWindowOpacity());
  window_->setOnAllWorkspaces(true);
  const Rect target = clampedMiniFrame(config_.savedMiniWindowFrame(), window_->currentScreen(),
                                       platform_.displays());
  placeWindow(target, animated);
  miniInCorner_ = isInMiniCorner(target, platform_.displays());
  if (knowsPosition()) config_.setSavedMiniWindowFrame(target);
  syncPageWithMode();
}

void CampusWindowController::leaveMiniMode(bool animated) {
  if (knowsPosition()) config_.setSavedMiniWindowFrame(rememberedFrame());
  isMiniWindowMode_ = false;
  isAlwaysOnTop_ = false;
  config_.setLastMiniMode(false);
  window_->setFloating(false);
  window_->setOpacity(1.0);
  window_->setOnAllWorkspaces(false);
  window_->setMaximumSize(std::nullopt);
  window_->setMinimumSize(kMinimumFullWidth, kMinimumFullHeight);
  window_->setToolbarVisible(true);
  window_->setTitleBarVisible(true);
  const std::optional<Rect> remembered =
      savedFullFrame_ ? savedFullFrame_ : config_.savedFullWindowFrame();
  const Rect target = clampedFullFrame(remembered, platform_.displays())
                          .value_or(Rect{0, 0, kInitialWidth, kInitialHeight});
  placeWindow(target, animated);
  if (!remembered) {
    window_->center();
    placedFrame_ = window_->frame();
  }
  syncPageWithMode();
}

void CampusWindowController::setAlwaysOnTop(bool on) {
  if (!window_) return;
  isAlwaysOnTop_ = on;
  // In full mode the pin is a passing state of the window, not the panel's remembered one.
  if (isMiniWindowMode_) config_.setLastMiniPinned(on);
  window_->setFloating(on);
  syncPageWithMode();
}

void CampusWindowController::applyMiniOpacity() {
  if (!window_) return;
  window_->setOpacity(isMiniWindowMode_ ? config_.miniWindowOpacity() : 1.0);
}

// Where the window system keeps the window's position to itself, the frames saved stay the
// ones the member last chose where it could be known.
void CampusWindowController::persistCurrentWindowGeometry() {
  if (!window_) return;
  config_.setLastMiniMode(isMiniWindowMode_);
  if (isMiniWindowMode_) {
    config_.setLastMiniPinned(isAlwaysOnTop_);
    if (knowsPosition()) config_.setSavedMiniWindowFrame(rememberedFrame());
    return;
  }
  if (!knowsPosition()) return;
  // A full-screen frame is the screen's, never the full window's.
  if (window_->isFullScreen()) return;
  const Rect current = rememberedFrame();
  savedFullFrame_ = current;
  config_.setSavedFullWindowFrame(current);
}

void CampusWindowController::resetMiniWindowPosition() {
  config_.setSavedMiniWindowFrame(std::nullopt);
  if (!isMiniWindowMode_) {
    // With the saved panel frame gone, the panel lands in its default corner, pinned.
    setMiniWindowMode(true, true, true);
    return;
  }
  if (!window_) return;
  const Rect corner =
      clampedMiniFrame(std::nullopt, window_->currentScreen(), platform_.displays());
  beginTransition();
  placeWindow(corner, true);
  miniInCorner_ = true;
  endTransition();
  if (knowsPosition()) config_.setSavedMiniWindowFrame(corner);
}

// What the window manager does with the window meanwhile is not the member's choice: the
// change counts as the controller's own until the window has been fitted and placed.
void CampusWindowController::handleScreensChanged() {
  if (!window_ || !knowsPosition()) return;
  beginTransition();
  const unsigned long change = ++screenChangeSerial_;
  platform_.scheduler().postAfter(kScreenChangeSettleSeconds, lifetime_.guard([this, change] {
    if (change != screenChangeSerial_) return;
    fitWindowToScreens();
    endTransition();
  }));
}

// By the rules of a start: a panel that sat in its corner goes into the corner of the best
// remaining monitor, one the member placed is fitted like a saved panel frame; the full window
// is fitted keeping its size where that fits. The frames saved stay the member's, for when
// the monitor comes back.
void CampusWindowController::fitWindowToScreens() {
  if (window_->isFullScreen()) return;
  const Rect current = window_->frame();
  const Displays& displays = platform_.displays();
  if (liesOnScreens(current, displays)) return;
  Rect target = clampedFullFrame(current, displays).value_or(current);
  if (isMiniWindowMode_) {
    const Screen best{bestScreenVisibleFrame(current, displays)};
    target = miniInCorner_ ? clampedMiniFrame(std::nullopt, best, displays)
                           : clampedMiniFrame(current, best, displays);
  }
  placeWindow(target, false);
}

Rect CampusWindowController::clampedMiniFrame(const std::optional<Rect>& saved,
                                              const std::optional<Screen>& fallbackScreen,
                                              const Displays& displays) {
  return tilewick::clampedMiniFrame(saved, fallbackScreen, displays);
}

}  // namespace tilewick
