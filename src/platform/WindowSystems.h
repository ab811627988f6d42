#pragma once

#include <optional>
#include <vector>

namespace tilewick {

// One output of a Wayland session as the compositor describes it: the current mode in device
// pixels, the integer buffer scale it asks of clients, and its place and size in the
// compositor's logical coordinates where it tells them (xdg-output).
struct OutputPixels {
  int modeWidth = 0;
  int modeHeight = 0;
  // The output is turned a quarter (portrait): its logical width runs along the mode's height.
  bool quarterTurned = false;
  int scale = 1;
  std::optional<int> logicalWidth;
  std::optional<int> logicalHeight;
  int logicalX = 0;
  int logicalY = 0;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// What decides which window system the client's window goes through.
struct WindowSystemFacts {
  // The user named the toolkit's backend (GDK_BACKEND); that stays as it is.
  bool userChose = false;
  // The outputs of the Wayland session; none outside one.
  std::vector<OutputPixels> outputs;
  // The size of XWayland's screen in its own pixels, in a Wayland session that has XWayland.
  std::optional<ScreenSize> x11Screen = std::nullopt;
};

enum class WindowSystemPreference {
  AsUserChose,
  // X11 (XWayland in a Wayland session) first: the mini window can be placed and pinned.
  X11First,
  // Native Wayland first: the compositor would stretch an X11 window.
  WaylandFirst,
};

// The window systems the toolkit may open, chosen once before it opens any.
class WindowSystems {
 public:
  virtual ~WindowSystems() = default;
  virtual WindowSystemFacts facts() = 0;
  virtual void prefer(WindowSystemPreference preference) = 0;
};

}  // namespace tilewick
