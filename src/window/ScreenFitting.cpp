#include "window/ScreenFitting.h"

#include <algorithm>

namespace tilewick {

Rect bestScreenVisibleFrame(const std::optional<Rect>& rect, const Displays& displays) {
  if (rect) {
    for (const Screen& screen : displays.screens()) {
      if (screen.visibleFrame.intersects(*rect)) return screen.visibleFrame;
    }
  }
  if (auto main = displays.mainScreen()) return main->visibleFrame;
  return kFallbackScreenArea;
}

std::optional<Rect> clampedFullFrame(const std::optional<Rect>& rect, const Displays& displays) {
  if (!rect) return std::nullopt;
  const Rect area = bestScreenVisibleFrame(rect, displays);
  Rect fitted;
  fitted.width = std::min(std::max(rect->width, kMinimumFullWidth), area.width);
  fitted.height = std::min(std::max(rect->height, kMinimumFullHeight), area.height);
  // The upper bound comes last so that a frame too large to fit keeps its right and top edges
  // inside the work area.
  fitted.x = std::min(std::max(rect->x, area.minX()), area.maxX() - fitted.width);
  fitted.y = std::min(std::max(rect->y, area.minY()), area.maxY() - fitted.height);
  return Rect{roundHalfAwayFromZero(fitted.x), roundHalfAwayFromZero(fitted.y),
              roundHalfAwayFromZero(fitted.width), roundHalfAwayFromZero(fitted.height)};
}

}  // namespace tilewick
