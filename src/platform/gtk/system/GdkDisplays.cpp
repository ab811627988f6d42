/*
 * Converts between GDK's layout coordinates (top-left origin, y down) and the client's frames,
 * whose origin is the primary monitor's bottom-left with y up, and reports monitor work areas in
 * client coordinates. Every conversion looks the primary monitor up again through clientOrigin, so
 * results follow the current layout rather than one seen earlier. screens and mainScreen pass each
 * work area through fromGdk. setOnScreensChanged keeps one callback and one signal connection, and
 * each call replaces both.
 */
#include "platform/gtk/system/GdkDisplays.h"

#include <cmath>

namespace tilewick {
namespace {

GdkMonitor* primaryMonitor(GdkDisplay* display) {
  if (!display) return nullptr;
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  // When GDK names no primary monitor, the first one stands in; with no monitors at all the result
  // is null and the origin stays at 0,0.
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// The primary monitor's bottom edge in GDK coordinates, where the client's y is 0, and its
// left edge, where the client's x is 0.
void clientOrigin(double& left, double& bottom) {
  left = 0;
  bottom = 0;
  GdkMonitor* primary = primaryMonitor(gdk_display_get_default());
  if (!primary) return;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(primary, &geometry);
  left = geometry.x;
  bottom = geometry.y + geometry.height;
}

}  // namespace

Rect GdkDisplays::fromGdk(double x, double y, double width, double height) {
  double left = 0;
  double bottom = 0;
  clientOrigin(left, bottom);
  // Example: the primary monitor at GDK (0,0), 1920×1080, gives bottom 1080, so a GDK rect at y
  // 100 with height 200 gets client y 1080 − 300 = 780.
  return Rect{x - left, bottom - (y + height), width, height};
}

Rect GdkDisplays::fromGdk(const GdkRectangle& rect) {
  return fromGdk(rect.x, rect.y, rect.width, rect.height);
}

GdkRectangle GdkDisplays::toGdk(const Rect& frame) {
  double left = 0;
  double bottom = 0;
  clientOrigin(left, bottom);
  GdkRectangle rect;
  rect.x = static_cast<int>(std::lround(frame.x + left));
  // This is the inverse of fromGdk, rounded to the nearest integer because GdkRectangle holds
  // ints, so a round trip can shift a fractional frame by up to half a pixel.
  rect.y = static_cast<int>(std::lround(bottom - frame.y - frame.height));
  rect.width = static_cast<int>(std::lround(frame.width));
  rect.height = static_cast<int>(std::lround(frame.height));
  return rect;
}

std::vector<Screen> GdkDisplays::screens() const {
  std::vector<Screen> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    GdkRectangle workArea;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, index), &workArea);
    result.push_back(Screen{fromGdk(workArea)});
  }
  return result;
}

// GDK tells of plugged and unplugged monitors and of new sizes once it has the new layout.
void GdkDisplays::setOnScreensChanged(std::function<void()> onChanged) {
  onScreensChanged_ = std::move(onChanged);
  // The old connection is dropped first, so repeated calls never leave two handlers; an empty
  // callback or no default screen leaves none.
  monitorsChanged_.disconnect();
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen || !onScreensChanged_) return;
  monitorsChanged_ = connectSignal(screen, "monitors-changed", handleMonitorsChanged, this);
}

void GdkDisplays::handleMonitorsChanged(GdkScreen*, gpointer self) {
  // self is this GdkDisplays, as passed to connectSignal in setOnScreensChanged.
  auto& displays = *static_cast<GdkDisplays*>(self);
  if (displays.onScreensChanged_) displays.onScreensChanged_();
}

std::optional<Screen> GdkDisplays::mainScreen() const {
  GdkMonitor* primary = primaryMonitor(gdk_display_get_default());
  if (!primary) return std::nullopt;
  GdkRectangle workArea;
  gdk_monitor_get_workarea(primary, &workArea);
  return Screen{fromGdk(workArea)};
}

}  // namespace tilewick
