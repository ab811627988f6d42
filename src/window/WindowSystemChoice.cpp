#include "window/WindowSystemChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tilewick {

bool compositorScalesX11Windows(const OutputPixels& output) {
  const bool modeKnown = output.modeWidth > 0 && output.modeHeight > 0;
  if (modeKnown && output.logicalWidth && output.logicalHeight) {
    auto [width, height] = std::pair(output.modeWidth, output.modeHeight);
    if (output.quarterTurned) std::swap(width, height);
    return *output.logicalWidth != width || *output.logicalHeight != height;
  }
  // Without a logical size, only the buffer scale tells: a compositor that asks for more than
  // one device pixel per logical pixel scales what X11 windows draw at one.
  return output.scale > 1;
}

// A compositor that hands X11 clients device pixels lays XWayland's screen out as its logical
// layout enlarged by the largest output scale (each output's device pixels per logical one).
// Anything else, or a layout not wholly known, reads as logical pixels.
bool x11ScreenInDevicePixels(const WindowSystemFacts& facts) {
  if (!facts.x11Screen || facts.outputs.empty()) return false;
  int left = 0, top = 0, right = 0, bottom = 0;
  double ratio = 0;
  bool first = true;
  for (const OutputPixels& output : facts.outputs) {
    if (output.modeWidth <= 0 || output.modeHeight <= 0 || !output.logicalWidth ||
        !output.logicalHeight || *output.logicalWidth <= 0 || *output.logicalHeight <= 0) {
      return false;
    }
    const int modeWidth = output.quarterTurned ? output.modeHeight : output.modeWidth;
    ratio = std::max(ratio, static_cast<double>(modeWidth) / *output.logicalWidth);
    const int outputRight = output.logicalX + *output.logicalWidth;
    const int outputBottom = output.logicalY + *output.logicalHeight;
    left = first ? output.logicalX : std::min(left, output.logicalX);
    top = first ? output.logicalY : std::min(top, output.logicalY);
    right = first ? outputRight : std::max(right, outputRight);
    bottom = first ? outputBottom : std::max(bottom, outputBottom);
    first = false;
  }
  // Whole pixels either way: a pixel of rounding is no difference.
  const auto near = [](int pixels, double expected) { return std::abs(pixels - expected) <= 1; };
  return near(facts.x11Screen->width, (right - left) * ratio) &&
         near(facts.x11Screen->height, (bottom - top) * ratio);
}

WindowSystemPreference chooseWindowSystem(const WindowSystemFacts& facts) {
  if (facts.userChose) return WindowSystemPreference::AsUserChose;
  const bool anyScaled =
      std::any_of(facts.outputs.begin(), facts.outputs.end(), compositorScalesX11Windows);
  return anyScaled && !x11ScreenInDevicePixels(facts) ? WindowSystemPreference::WaylandFirst
                                                       : WindowSystemPreference::X11First;
}

void chooseWindowSystem(WindowSystems& windowSystems) {
  windowSystems.prefer(chooseWindowSystem(windowSystems.facts()));
}

}  // namespace tilewick
