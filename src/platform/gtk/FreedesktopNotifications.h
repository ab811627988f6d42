#pragma once

#include "platform/DesktopNotifications.h"
#include "platform/gtk/GObjectHandles.h"

#include <gio/gio.h>

#include <cstdint>
#include <map>

namespace tilewick {

// The desktop's notification server, org.freedesktop.Notifications on the session bus: GNOME
// Shell, Plasma, mako, dunst and the rest speak it. Clicks arrive as ActionInvoked with the
// "default" action; only signals from the server that owns the name are listened to.
class FreedesktopNotifications : public DesktopNotifications {
 public:
  FreedesktopNotifications();
  ~FreedesktopNotifications() override;
  FreedesktopNotifications(const FreedesktopNotifications&) = delete;
  FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

  void setEvents(DesktopNotificationEvents events) override { events_ = std::move(events); }
  bool isAvailable() const override { return static_cast<bool>(connection_); }
  void show(std::uint64_t key, const DesktopNotification& notification) override;
  void withdraw(std::uint64_t key) override;

 private:
  // A notification by the caller's key: the server's id once Notify answered.
  struct Entry {
    std::uint32_t serverId = 0;
    // Serial of the Notify call whose answer is awaited; 0 when none is.
    std::uint64_t pendingCall = 0;
  };
  struct NotifyCall;

  void subscribe();
  void unsubscribe();
  void closeOnServer(std::uint32_t serverId);
  std::map<std::uint64_t, Entry>::iterator findByServerId(std::uint32_t serverId);
  static void handleNameAppeared(GDBusConnection* connection, const gchar*, const gchar*,
                                 gpointer self);
  static void handleNameVanished(GDBusConnection*, const gchar*, gpointer self);
  static void handleNotifyReply(GObject* source, GAsyncResult* result, gpointer data);
  static void handleSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* signal, GVariant* parameters, gpointer self);

  DesktopNotificationEvents events_;
  GObjectRef<GDBusConnection> connection_;
  GObjectRef<GCancellable> cancellable_;
  guint watch_ = 0;
  guint actionSubscription_ = 0;
  guint closedSubscription_ = 0;
  std::uint64_t nextCall_ = 1;
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace tilewick
