#pragma once

#include "page/CampusWebViewController.h"
#include "base/Lifetime.h"
#include "platform/Platform.h"
#include "settings/AppConfig.h"

#include <functional>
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
  // Closes the window the way its close button does (the "关闭窗口" menu command): saves its
  // geometry, then hides it.
  void closeWindow();

  // Switches between the full window and the mini corner panel; while already in the requested
  // mini mode only the pin changes.
  void setMiniWindowMode(bool mini, bool pinned, bool animated);
  void setAlwaysOnTop(bool on);
  // Snaps the mini panel back to its default corner (entering mini mode, pinned, from full mode).
  void resetMiniWindowPosition();
  // Saves the mode and the current frame of that mode in the settings.
  void persistCurrentWindowGeometry();

  // A mini panel frame: the saved one fitted to its monitor, or the default corner of the
  // fallback screen (else the main monitor) when nothing is saved.
  static Rect clampedMiniFrame(const std::optional<Rect>& saved,
                               const std::optional<Screen>& fallbackScreen,
                               const Displays& displays);

  // How long after leaving mini mode for the settings panel the page's settings button is
  // clicked, so the page has grown back into the full window first.
  static constexpr double kSettingsClickDelaySeconds = 0.16;
  // The user's moves and resizes come in bursts (a drag reports every step); the frame is
  // saved this long after the first of a burst, and then again for any later step.
  static constexpr double kGeometrySaveDelaySeconds = 0.3;
  // Monitors come and go in steps, and the window manager moves windows of its own accord
  // meanwhile: the window is fitted to the monitors this long after the last change.
  static constexpr double kScreenChangeSettleSeconds = 0.5;

  bool isMiniWindowMode() const { return isMiniWindowMode_; }
  // The pin the member chose; the page hears it only where the window is kept above.
  bool isAlwaysOnTop() const { return isAlwaysOnTop_; }
  bool isApplyingTransition() const { return isApplyingTransition_; }
  const std::optional<Rect>& savedFullFrame() const { return savedFullFrame_; }
  const StartupDecision& startupDecision() const { return startupDecision_; }

  static constexpr double kInitialWidth = 1440;
  static constexpr double kInitialHeight = 900;

 private:
  void restoreFullFrame();
  // The window system tells where the window is; only then is a frame worth saving.
  bool knowsPosition() const;
  // The pin as the page hears it: only while the window is really kept above.
  bool pinnedAsShown() const;
  void syncPageWithMode();
  void handleScreensChanged();
  // Brings a window that no longer lies on the monitors back onto the best of them.
  void fitWindowToScreens();
  // Puts the window where the controller wants it, and remembers that frame as the mode's.
  void placeWindow(const Rect& frame, bool animated);
  // The frame of the current mode worth remembering (see placedFrame_).
  Rect rememberedFrame() const;
  void connectPageHostCallbacks();
  WindowEvents makeWindowEvents();
  void handleFullScreenChanged(bool isFullScreen);
  void handleMoveOrResize();
  void enterMiniMode(bool pinned, bool animated);
  void leaveMiniMode(bool animated);
  void applyMiniOpacity();
  void connectSettingsFailureReport();
  void reportSettingsUnsaved();
  // Bracket the controller's own frame changes. The flag stays set until the window reports
  // the change carried out, since the window manager applies it after the call returns.
  void beginTransition();
  // `whenSettled` runs once the window has carried the change out.
  void endTransition(std::function<void()> whenSettled = {});

  Platform& platform_;
  AppConfig& config_;
  std::unique_ptr<CampusWebViewController> webViewController_;
  std::unique_ptr<Window> window_;
  std::optional<Rect> savedFullFrame_;
  // Where the controller last put the window, until the user moves or resizes it. What a
  // window manager makes of the controller's own placement (kept inside a work area, moved by
  // its own rules) is not the user's choice and is never saved as such.
  std::optional<Rect> placedFrame_;
  bool isApplyingTransition_ = false;
  bool isMiniWindowMode_ = false;
  bool isAlwaysOnTop_ = false;
  bool geometrySavePending_ = false;
  // Counts transitions so that only the latest one's completion clears the flag.
  unsigned long transitionSerial_ = 0;
  // The mini panel sits in its default corner, where the controller put it.
  bool miniInCorner_ = false;
  // Counts monitor changes so that only the last of a burst fits the window.
  unsigned long screenChangeSerial_ = 0;
  StartupDecision startupDecision_;
  Lifetime lifetime_;
};

}  // namespace tilewick
