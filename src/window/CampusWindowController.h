#pragma once

#include "page/CampusWebViewController.h"
#include "platform/Lifetime.h"
#include "platform/Platform.h"
#include "settings/AppConfig.h"

#include <memory>
#include <optional>

namespace tilewick {

// The mode the window starts in, worked out from the settings.
struct StartupDecision {
  bool mini = false;
  bool pinned = true;
  bool operator==(const StartupDecision&) const = default;
};
StartupDecision decideStartup(const AppConfig& config);

// Owns the one main window and the page host shown in it, and keeps the window's mode.
class CampusWindowController {
 public:
  CampusWindowController(Platform& platform, AppConfig& config);
  CampusWindowController(const CampusWindowController&) = delete;
  CampusWindowController& operator=(const CampusWindowController&) = delete;
  ~CampusWindowController();

  CampusWebViewController& webViewController() { return *webViewController_; }
  Window& window() { return *window_; }

  // Puts the window on screen, in front, with the focus.
  void showWindow();
  void openSettingsPanel();

  bool isMiniWindowMode() const { return isMiniWindowMode_; }
  bool isAlwaysOnTop() const { return isAlwaysOnTop_; }
  bool isApplyingTransition() const { return isApplyingTransition_; }
  const std::optional<Rect>& savedFullFrame() const { return savedFullFrame_; }
  const StartupDecision& startupDecision() const { return startupDecision_; }

  static constexpr double kInitialWidth = 1440;
  static constexpr double kInitialHeight = 900;

 private:
  void restoreFullFrame();
  void connectPageHostCallbacks();
  WindowEvents makeWindowEvents();
  void windowDidChangeFullScreen(bool isFullScreen);
  void windowShouldClose();

  Platform& platform_;
  AppConfig& config_;
  std::unique_ptr<CampusWebViewController> webViewController_;
  std::unique_ptr<Window> window_;
  std::optional<Rect> savedFullFrame_;
  bool isApplyingTransition_ = false;
  bool isMiniWindowMode_ = false;
  bool isAlwaysOnTop_ = false;
  StartupDecision startupDecision_;
  Lifetime lifetime_;
};

}  // namespace tilewick
