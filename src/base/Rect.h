#pragma once

#include <cmath>

namespace tilewick {

// A frame in screen points. The origin is the bottom-left corner of the primary monitor and
// y grows upward, so frames stay comparable however the monitors are arranged.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }

  bool operator==(const Rect&) const = default;

  // True when the two share an area of their own; rectangles that only touch at an edge,
  // or an empty one, do not intersect.
  bool intersects(const Rect& other) const {
    if (width <= 0 || height <= 0 || other.width <= 0 || other.height <= 0) return false;
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
           other.minY() < maxY();
  }
};

// One monitor as the window code sees it: the area a window may use, without panels and docks.
struct Screen {
  Rect visibleFrame;
  bool operator==(const Screen&) const = default;
};

// Rounds to the nearest whole number, halves away from zero.
inline double roundHalfAwayFromZero(double value) { return std::round(value); }

}  // namespace tilewick
