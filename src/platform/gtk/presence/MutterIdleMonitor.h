#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <optional>

namespace tilewick {

// The GNOME compositor's count of the time since the last input of any kind, from
// org.gnome.Mutter.IdleMonitor on the session bus. It is asked once when the service
// appears; after that two watches keep it current without polling: one fires when the user
// has been idle for a second, the other on the next input after that. Every call is
// asynchronous; without the service the reading is unknown.
class MutterIdleMonitor {
 public:
  MutterIdleMonitor();
  ~MutterIdleMonitor();
  MutterIdleMonitor(const MutterIdleMonitor&) = delete;
  MutterIdleMonitor& operator=(const MutterIdleMonitor&) = delete;

  // Seconds since the last input, or nothing while the service has not answered.
  std::optional<double> secondsSinceAnyInput() const;

 private:
  static void handleBus(GObject* source, GAsyncResult* result, gpointer self);
  static void handleNameAppeared(GDBusConnection* connection, const gchar* name,
                                 const gchar* owner, gpointer self);
  static void handleNameVanished(GDBusConnection* connection, const gchar* name, gpointer self);
  static void handleIdletime(GObject* source, GAsyncResult* result, gpointer self);
  static void handleIdleWatchAdded(GObject* source, GAsyncResult* result, gpointer self);
  static void handleActiveWatchAdded(GObject* source, GAsyncResult* result, gpointer self);
  static void handleWatchFired(GDBusConnection* connection, const gchar* sender,
                               const gchar* path, const gchar* interfaceName,
                               const gchar* signal, GVariant* parameters, gpointer self);
  void call(const char* method, GVariant* parameters, const GVariantType* replyType,
            GAsyncReadyCallback callback);
  void readFirstIdletime();
  void addActiveWatch();
  void forget();

  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> bus_;
  guint nameWatch_ = 0;
  guint signalSubscription_ = 0;
  guint idleWatch_ = 0;
  guint activeWatch_ = 0;
  // Boot-clock seconds of the last input, once known.
  std::optional<double> lastInput_;
  // Input came after the last idle second: the user is active right now.
  bool active_ = false;
  bool firstIdleFire_ = true;
};

}  // namespace tilewick
