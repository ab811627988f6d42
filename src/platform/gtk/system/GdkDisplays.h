#pragma once

#include "platform/Displays.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gdk/gdk.h>

namespace tilewick {

// Monitors from GDK. GDK places the layout's origin at its top-left with y down; the client
// measures from the bottom-left of the primary monitor with y up. These convert between them.
class GdkDisplays : public Displays {
 public:
  std::vector<Screen> screens() const override;
  std::optional<Screen> mainScreen() const override;
  void setOnScreensChanged(std::function<void()> onChanged) override;

  // Client frame ⇄ GDK rectangle (both describe the same area).
  static GdkRectangle toGdk(const Rect& frame);
  static Rect fromGdk(const GdkRectangle& rect);
  static Rect fromGdk(double x, double y, double width, double height);

 private:
  static void handleMonitorsChanged(GdkScreen*, gpointer self);

  std::function<void()> onScreensChanged_;
  SignalConnection monitorsChanged_;
};

}  // namespace tilewick
