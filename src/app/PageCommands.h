#pragma once

#include <string>

namespace tilewick {

// The page calls only the menus send, and the zoom steps.
struct PageCommands {
  // Closes the page's modals and clicks the tab of the map with this id, when there is one.
  static std::string mapJumpScript(const std::string& mapId);
  // Clicks the page's invite button, leaving its modals as they are.
  static constexpr const char* kInviteLinkScript =
      "document.getElementById('btnCopyInvite')?.click();";

  static constexpr double kZoomStep = 0.1;
  static constexpr double kMinimumZoom = 0.7;
  static constexpr double kMaximumZoom = 1.5;
  static constexpr double kActualSize = 1.0;
  // current + delta clamped to the zoom range; never rounded, so repeated steps carry the
  // binary error of 0.1 until a bound is reached.
  static double steppedZoom(double current, double delta);
};

}  // namespace tilewick
