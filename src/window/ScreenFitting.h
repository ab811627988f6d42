#pragma once

#include "platform/Displays.h"
#include "base/Rect.h"

#include <optional>

namespace tilewick {

// Used when the desktop reports no monitor at all.
inline constexpr Rect kFallbackScreenArea{0, 0, 1440, 900};
inline constexpr double kMinimumFullWidth = 980;
inline constexpr double kMinimumFullHeight = 640;

// The mini corner panel: its default size and corner margins, the size limits of a saved
// panel and the margin that keeps a saved panel off the work area's edges.
inline constexpr double kDefaultMiniWidth = 344;
inline constexpr double kDefaultMiniHeight = 242;
inline constexpr double kMinimumMiniWidth = 304;
inline constexpr double kMinimumMiniHeight = 210;
inline constexpr double kMaximumMiniWidth = 640;
inline constexpr double kMaximumMiniHeight = 460;
inline constexpr double kMiniCornerMargin = 18;
inline constexpr double kMiniEdgeMargin = 6;

// The work area of the first monitor that shares an area with the rectangle, else the main
// monitor's, else the fallback area.
Rect bestScreenVisibleFrame(const std::optional<Rect>& rect, const Displays& displays);

// The frame lies wholly on the monitors' work areas (across several of them, too).
bool liesOnScreens(const Rect& frame, const Displays& displays);

// A full-mode frame made to fit the monitor it belongs to: at least the minimum size, at most
// the work area, moved inside it, rounded to whole points.
std::optional<Rect> clampedFullFrame(const std::optional<Rect>& rect, const Displays& displays);

// A mini panel frame. Nothing saved: the default size in the bottom-right corner of the
// fallback screen (else the main monitor, else the fallback area), unrounded. A saved frame:
// kept within the size limits and inside its own monitor's work area, rounded.
Rect clampedMiniFrame(const std::optional<Rect>& saved, const std::optional<Screen>& fallbackScreen,
                      const Displays& displays);

// The panel sits in the default corner of the monitor it lies on.
bool isInMiniCorner(const Rect& frame, const Displays& displays);

}  // namespace tilewick
