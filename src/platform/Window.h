#pragma once

#include "platform/Color.h"
#include "platform/Rect.h"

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

  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame, bool animate) = 0;
  virtual void center() = 0;
  virtual std::optional<Screen> currentScreen() const = 0;
  // Size limits; no maximum when absent.
  virtual void setMinimumSize(double width, double height) = 0;
  virtual void setMaximumSize(std::optional<std::pair<double, double>> size) = 0;

  // Puts the window on screen, in front, with the keyboard focus.
  virtual void present() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;

  virtual bool isFullScreen() const = 0;
  virtual void toggleFullScreen() = 0;
  virtual void toggleMaximized() = 0;
};

}  // namespace tilewick
