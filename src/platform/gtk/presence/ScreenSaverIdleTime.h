#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <functional>
#include <optional>

namespace tilewick {

// The session's idle time from org.freedesktop.ScreenSaver.GetSessionIdleTime (KDE Plasma's
// screen locker answers it in milliseconds): the last resort of a Wayland session whose
// compositor tells nothing else. The service announces no changes, so it is asked once a
// second, asynchronously, while `needed` says so; the reading is the last answer, counted on.
class ScreenSaverIdleTime {
 public:
  explicit ScreenSaverIdleTime(std::function<bool()> needed);
  ~ScreenSaverIdleTime();
  ScreenSaverIdleTime(const ScreenSaverIdleTime&) = delete;
  ScreenSaverIdleTime& operator=(const ScreenSaverIdleTime&) = delete;

  // Seconds since the last input, or nothing while the service has not answered.
  std::optional<double> secondsSinceAnyInput() const;

 private:
  static void handleBus(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean handleTimer(gpointer self);
  static void handleIdleTime(GObject* source, GAsyncResult* result, gpointer self);
  void ask();

  std::function<bool()> needed_;
  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> bus_;
  SourceHandle timer_;
  bool asking_ = false;
  // Boot-clock seconds of the last input, from the last answer.
  std::optional<double> lastInput_;
};

}  // namespace tilewick
