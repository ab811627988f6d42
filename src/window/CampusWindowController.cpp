#include "window/CampusWindowController.h"

#include "window/ScreenFitting.h"

namespace tilewick {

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
  window_->configure(WindowAppearance{"Tilewick", Color{0.176, 0.169, 0.263, 1.0}, true});
  window_->setMinimumSize(kMinimumFullWidth, kMinimumFullHeight);
  window_->setFrame(Rect{0, 0, kInitialWidth, kInitialHeight}, false);
  webViewController_->loadView();
  window_->setContent(*webViewController_->webView());
  webViewController_->attachToWindow(*window_);
  webViewController_->viewDidLoad();
  startupDecision_ = decideStartup(config_);
  restoreFullFrame();
  connectPageHostCallbacks();
  // Last, so that no window notification reaches a half-built controller.
  window_->setEvents(makeWindowEvents());
}

CampusWindowController::~CampusWindowController() = default;

void CampusWindowController::restoreFullFrame() {
  std::optional<Rect> frame = clampedFullFrame(config_.savedFullWindowFrame(), platform_.displays());
  isApplyingTransition_ = true;
  if (frame) {
    savedFullFrame_ = frame;
    window_->setFrame(*frame, false);
  } else {
    window_->center();
  }
  isApplyingTransition_ = false;
}

void CampusWindowController::connectPageHostCallbacks() {
  webViewController_->onPageFinished = lifetime_.guard([this] {
    webViewController_->syncMiniWindowState(isMiniWindowMode_, isAlwaysOnTop_);
  });
}

WindowEvents CampusWindowController::makeWindowEvents() {
  WindowEvents events;
  events.onFullScreenChanged =
      lifetime_.guard([this](bool isFullScreen) { windowDidChangeFullScreen(isFullScreen); });
  events.onCloseRequested = lifetime_.guard([this] { windowShouldClose(); });
  return events;
}

void CampusWindowController::windowDidChangeFullScreen(bool isFullScreen) {
  webViewController_->setFullScreenState(isFullScreen);
}

// Closing hides the window: the client keeps running and the window comes back on reopen.
void CampusWindowController::windowShouldClose() { window_->hide(); }

void CampusWindowController::showWindow() { window_->present(); }

void CampusWindowController::openSettingsPanel() {
  showWindow();
  webViewController_->clickElementById("btnOpenAppSettings");
  platform_.application().activate();
}

}  // namespace tilewick
