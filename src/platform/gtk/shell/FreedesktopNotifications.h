#pragma once

#include "platform/DesktopNotifications.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <optional>

namespace tilewick {

// The desktop's notification server, org.freedesktop.Notifications on the session bus: GNOME
// Shell, Plasma, mako, dunst and the rest speak it. Clicks arrive as ActionInvoked with the
// "default" action; only signals from the server that owns the name are listened to. The body
// is plain text: a server that renders markup in it ("body-markup") gets it escaped, so a
// page's "<b>" or "<a href>" shows as written.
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
    // Held back until the server has said whether it renders markup.
    std::optional<DesktopNotification> waiting;
  };
  struct NotifyCall;
  struct CapabilitiesCall;

  void subscribe();
  void unsubscribe();
  void askCapabilities();
  void notify(std::uint64_t key, Entry& entry, const DesktopNotification& notification);
  void closeOnServer(std::uint32_t serverId);
  std::map<std::uint64_t, Entry>::iterator findByServerId(std::uint32_t serverId);
  static void handleNameAppeared(GDBusConnection* connection, const gchar*, const gchar*,
                                 gpointer self);
  static void handleNameVanished(GDBusConnection*, const gchar*, gpointer self);
  static void handleNotifyReply(GObject* source, GAsyncResult* result, gpointer data);
  static void handleCapabilitiesReply(GObject* source, GAsyncResult* result, gpointer data);
  static void handleSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* signal, GVariant* parameters, gpointer self);

  DesktopNotificationEvents events_;
  GObjectRef<GDBusConnection> connection_;
  GObjectRef<GCancellable> cancellable_;
  guint watch_ = 0;
  guint actionSubscription_ = 0;
  guint closedSubscription_ = 0;
  std::uint64_t nextCall_ = 1;
  // Whether the server renders markup in the body; unknown until it answered GetCapabilities.
  std::optional<bool> bodyMarkup_;
  // Counts the servers seen, so that a late answer of a server that left is not taken.
  std::uint64_t serverGeneration_ = 0;
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace tilewick
