#include "window/ScreenFitting.h"

#include <algorithm>
#include <cmath>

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

bool liesOnScreens(const Rect& frame, const Displays& displays) {
  double covered = 0;
  for (const Screen& screen : displays.screens()) {
    const Rect& area = screen.visibleFrame;
    const double width = std::min(frame.maxX(), area.maxX()) - std::max(frame.minX(), area.minX());
    const double height =
        std::min(frame.maxY(), area.maxY()) - std::max(frame.minY(), area.minY());
    if (width > 0 && height > 0) covered += width * height;
  }
  // Work areas do not overlap; a pixel's worth of rounding is no reason to move a window.
  return covered >= frame.width * frame.height - std::max(frame.width, frame.height);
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

namespace {

Rect defaultMiniFrame(const std::optional<Screen>& fallbackScreen, const Displays& displays) {
  Rect area = kFallbackScreenArea;
  if (fallbackScreen) {
    area = fallbackScreen->visibleFrame;
  } else if (auto main = displays.mainScreen()) {
    area = main->visibleFrame;
  }
  // A screen too small for the default panel gets a smaller one, but never below the minimum,
  // even if that leaves part of it off screen.
  const double width = std::min(std::max(area.width - 24, kMinimumMiniWidth), kDefaultMiniWidth);
  const double height =
      std::min(std::max(area.height - 24, kMinimumMiniHeight), kDefaultMiniHeight);
  return Rect{area.maxX() - width - kMiniCornerMargin, area.minY() + kMiniCornerMargin, width,
              height};
}

// The largest panel side a work area side allows: the side less 16, within the limits.
double largestMiniSide(double areaSide, double minimum, double maximum) {
  const double available = areaSide - 16;
  return available >= minimum ? std::min(available, maximum) : minimum;
}

}  // namespace

bool isInMiniCorner(const Rect& frame, const Displays& displays) {
  const Screen screen{bestScreenVisibleFrame(frame, displays)};
  const Rect corner = defaultMiniFrame(screen, displays);
  auto same = [](double a, double b) { return std::abs(a - b) < 1; };
  return same(frame.x, corner.x) && same(frame.y, corner.y) && same(frame.width, corner.width) &&
         same(frame.height, corner.height);
}

Rect clampedMiniFrame(const std::optional<Rect>& saved, const std::optional<Screen>& fallbackScreen,
                      const Displays& displays) {
  if (!saved) return defaultMiniFrame(fallbackScreen, displays);
  const Rect area = bestScreenVisibleFrame(saved, displays);
  const double largestWidth = largestMiniSide(area.width, kMinimumMiniWidth, kMaximumMiniWidth);
  const double largestHeight =
      largestMiniSide(area.height, kMinimumMiniHeight, kMaximumMiniHeight);
  Rect fitted;
  fitted.width = std::min(std::max(saved->width, kMinimumMiniWidth), largestWidth);
  fitted.height = std::min(std::max(saved->height, kMinimumMiniHeight), largestHeight);
  // The upper bounds come last: a panel that cannot fit keeps its right and top margins.
  fitted.x = std::min(std::max(saved->x, area.minX() + kMiniEdgeMargin),
                      area.maxX() - fitted.width - kMiniEdgeMargin);
  fitted.y = std::min(std::max(saved->y, area.minY() + kMiniEdgeMargin),
                      area.maxY() - fitted.height - kMiniEdgeMargin);
  return Rect{roundHalfAwayFromZero(fitted.x), roundHalfAwayFromZero(fitted.y),
              roundHalfAwayFromZero(fitted.width), roundHalfAwayFromZero(fitted.height)};
}

}  // namespace tilewick
