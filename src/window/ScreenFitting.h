#pragma once

#include "platform/Displays.h"
#include "platform/Rect.h"

#include <optional>

namespace tilewick {

// Used when the desktop reports no monitor at all.
inline constexpr Rect kFallbackScreenArea{0, 0, 1440, 900};
inline constexpr double kMinimumFullWidth = 980;
inline constexpr double kMinimumFullHeight = 640;

// The work area of the first monitor that shares an area with the rectangle, else the main
// monitor's, else the fallback area.
Rect bestScreenVisibleFrame(const std::optional<Rect>& rect, const Displays& displays);

// A full-mode frame made to fit the monitor it belongs to: at least the minimum size, at most
// the work area, moved inside it, rounded to whole points.
std::optional<Rect> clampedFullFrame(const std::optional<Rect>& rect, const Displays& displays);

}  // namespace tilewick
