#pragma once

#include "base/Color.h"
#include "base/Rect.h"

#include <functional>
#include <optional>
#include <string>

namespace tilewick {

class WebView;

struct WindowEvents {
  std::function<void()> onMove;
  std::function<void()> onResize;
  // The user asked to close the window; the window stays as it is until the handler acts.
  std::function<void()> onCloseRequested;
  std::function<void(bool isFullScreen)> onFullScreenChanged;
};

// What the window system lets the client do with its window.
struct WindowAbilities {
  // The client learns where the window is and may put it where it wants (X11, XWayland). A
  // native Wayland window is placed by the compositor, which never tells its position.
  bool knowsPosition = true;
  // Floating keeps the window above the others.
  bool keepsAbove = true;
  bool operator==(const WindowAbilities&) const = default;
};

struct WindowAppearance {
  std::string title;
  Color background;
  bool preferDarkTheme = true;
};

// The one top-level window. Frames are in client coordinates (see Rect).
class Window {
 public:
  virtual ~Window() = default;

  virtual void configure(const WindowAppearance& appearance) = 0;
  virtual void setContent(WebView& content) = 0;
  virtual void setEvents(WindowEvents events) = 0;

  virtual WindowAbilities abilities() const = 0;

  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame, bool animate) = 0;
  // The size of the content alone, for a window not yet shown: the window manager's decorations
  // come on top of it, and centring keeps it until a frame is set.
  virtual void setContentSize(double width, double height) = 0;
  virtual void center() = 0;
  virtual std::optional<Screen> currentScreen() const = 0;
  // Size limits; no maximum when absent.
  virtual void setMinimumSize(double width, double height) = 0;
  virtual void setMaximumSize(std::optional<std::pair<double, double>> size) = 0;

  // Runs done once every frame change asked for so far has been carried out: a running
  // animation has ended and the window manager has placed the window (or given up trying).
  // Runs it at once when nothing is pending.
  virtual void whenFrameSettled(std::function<void()> done) = 0;

  // Above every normal window (true) or at the normal level.
  virtual void setFloating(bool floating) = 0;
  // 0 (invisible) ... 1 (opaque), for the whole window.
  virtual void setOpacity(double opacity) = 0;
  // Shown on every workspace of the desktop, or only on its own.
  virtual void setOnAllWorkspaces(bool onAll) = 0;
  // The title bar with its close, minimise and maximise buttons.
  virtual void setTitleBarVisible(bool visible) = 0;
  // The menu bar and toolbar inside the window.
  virtual void setToolbarVisible(bool visible) = 0;

  // Puts the window on screen, in front, with the keyboard focus.
  virtual void present() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;

  virtual bool isFullScreen() const = 0;
  virtual void toggleFullScreen() = 0;
  virtual void toggleMaximized() = 0;
  // Minimises the window to the desktop's task bar or icon area.
  virtual void minimize() = 0;
};

}  // namespace tilewick
