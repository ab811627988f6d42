#pragma once

#include <optional>
#include <string>

namespace tilewick {

// Keeps a native Wayland window of this process above the others, on every desktop and where
// the client wants it, through KDE Plasma's compositor: no Wayland protocol lets an ordinary
// client ask for any of that. Each change runs a one-shot script over KWin's D-Bus scripting
// interface (org.kde.KWin /Scripting), written for KWin 5.27 and 6 alike; the script finds the
// window by this process's id and its title, and fits the place into KWin's own work area.
class KWinWindowScript {
 public:
  // Whether KWin answers on the session bus; asked once.
  static bool available();

  // A place and size in the compositor's logical pixels, origin top-left.
  struct Frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  struct State {
    bool keepAbove = false;
    bool onAllDesktops = false;
    // None leaves the window where it is.
    std::optional<Frame> frame;
  };

  // Applies the state to the process's window titled `title`; does nothing without KWin.
  static void apply(const std::string& title, const State& state);
};

}  // namespace tilewick
