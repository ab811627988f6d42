#include "window/WindowSystemChoice.h"

#include <algorithm>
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

WindowSystemPreference chooseWindowSystem(const WindowSystemFacts& facts) {
  if (facts.userChose) return WindowSystemPreference::AsUserChose;
  const bool anyScaled =
      std::any_of(facts.outputs.begin(), facts.outputs.end(), compositorScalesX11Windows);
  return anyScaled ? WindowSystemPreference::WaylandFirst : WindowSystemPreference::X11First;
}

void chooseWindowSystem(WindowSystems& windowSystems) {
  windowSystems.prefer(chooseWindowSystem(windowSystems.facts()));
}

}  // namespace tilewick
