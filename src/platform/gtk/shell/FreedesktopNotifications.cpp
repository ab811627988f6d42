/*
 * Shows desktop notifications through the session bus's notification server and reports clicks and
 * dismissals back under the caller's own key. A name watch tracks the server: when it appears,
 * signals are subscribed and its capabilities requested; when it goes, every entry is dropped.
 * Each key's Entry holds the server's id, the serial of the call still awaited, and a notification
 * waiting for the capability answer. Replies carry the serial or server generation they were sent
 * with, so answers overtaken by later calls or a server change are discarded.
 */
#include "platform/gtk/shell/FreedesktopNotifications.h"

#include "platform/gtk/support/DBusCallResult.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tilewick {
namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The action a server reports when the notification itself is clicked.
constexpr const char* kDefaultAction = "default";
constexpr const char* kBodyMarkupCapability = "body-markup";

bool announcesBodyMarkup(GVariant* reply) {
  if (!reply) return false;
  // The reply is an (as) tuple, and child 0 is the capability array. Its strings belong to the
  // variant, and only the array is released.
  GVariantPtr capabilities(g_variant_get_child_value(reply, 0));
  gsize count = 0;
  std::unique_ptr<const gchar*, GFreeDeleter> names(g_variant_get_strv(capabilities.get(), &count));
  for (gsize index = 0; index < count; ++index) {
    if (g_strcmp0(names.get()[index], kBodyMarkupCapability) == 0) return true;
  }
  return false;
}

// The body as the server shows it: escaped where the server reads markup.
std::string bodyText(const std::string& body, bool markup) {
  if (!markup) return body;
  // For example, "a<b" is sent as "a&lt;b". If escaping fails, an empty body is sent.
  GCharPtr escaped(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
  return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace

// serial is compared with the entry's pendingCall to tell whether this reply answers the latest
// call for the key.
struct FreedesktopNotifications::NotifyCall {
  FreedesktopNotifications* owner;
  std::uint64_t key;
  std::uint64_t serial;
};

struct FreedesktopNotifications::CapabilitiesCall {
  FreedesktopNotifications* owner;
  std::uint64_t serverGeneration;
};

FreedesktopNotifications::FreedesktopNotifications()
    : cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  // Starting the server on demand is what D-Bus activation is for; the watch reports it.
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kBusName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                            handleNameAppeared, handleNameVanished, this, nullptr);
}

FreedesktopNotifications::~FreedesktopNotifications() {
  // Cancelling first makes every pending reply arrive as cancelled, and both reply handlers return
  // before touching the owner.
  g_cancellable_cancel(cancellable_.get());
  unsubscribe();
  if (watch_) g_bus_unwatch_name(watch_);
}

void FreedesktopNotifications::handleNameAppeared(GDBusConnection* connection, const gchar*,
                                                  const gchar*, gpointer self) {
  auto& notifications = *static_cast<FreedesktopNotifications*>(self);
  // Subscriptions on the connection from an earlier appearance are dropped before that connection
  // is replaced.
  notifications.unsubscribe();
  notifications.connection_ = GObjectRef<GDBusConnection>::refSink(connection);
  notifications.subscribe();
  notifications.askCapabilities();
}

// A server that went away took its notifications with it.
void FreedesktopNotifications::handleNameVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto& notifications = *static_cast<FreedesktopNotifications*>(self);
  notifications.unsubscribe();
  notifications.connection_ = GObjectRef<GDBusConnection>();
  notifications.entries_.clear();
  notifications.bodyMarkup_.reset();
  // Bumped so that a capability reply still on its way from the vanished server is discarded.
  ++notifications.serverGeneration_;
}

// A new server (or the same one started again) is asked afresh.
void FreedesktopNotifications::askCapabilities() {
  bodyMarkup_.reset();
  ++serverGeneration_;
  g_dbus_connection_call(connection_.get(), kBusName, kObjectPath, kInterface, "GetCapabilities",
                         nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), handleCapabilitiesReply,
                         new CapabilitiesCall{this, serverGeneration_});
}

// A server that cannot say counts as one without markup, as the protocol's servers without the
// capability show the body as it is.
void FreedesktopNotifications::handleCapabilitiesReply(GObject* source, GAsyncResult* result,
                                                       gpointer data) {
  std::unique_ptr<CapabilitiesCall> call(static_cast<CapabilitiesCall*>(data));
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled) return;
  FreedesktopNotifications& owner = *call->owner;
  // An older server's answer, overtaken by a newer askCapabilities or a vanish, changes nothing.
  if (call->serverGeneration != owner.serverGeneration_) return;
  owner.bodyMarkup_ = announcesBodyMarkup(reply.get());
  for (auto& [key, entry] : owner.entries_) {
    // waiting is cleared before notify, so each held notification is sent once; only the latest
    // one per key was kept.
    if (auto waiting = std::exchange(entry.waiting, std::nullopt)) owner.notify(key, entry, *waiting);
  }
}

void FreedesktopNotifications::subscribe() {
  // The well-known name as sender: GDBus matches it against the name's current owner, so
  // another client on the bus cannot fake a click.
  actionSubscription_ = g_dbus_connection_signal_subscribe(
      connection_.get(), kBusName, kInterface, "ActionInvoked", kObjectPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, handleSignal, this, nullptr);
  closedSubscription_ = g_dbus_connection_signal_subscribe(
      connection_.get(), kBusName, kInterface, "NotificationClosed", kObjectPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, handleSignal, this, nullptr);
}

void FreedesktopNotifications::unsubscribe() {
  if (!connection_) return;
  if (actionSubscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), actionSubscription_);
  if (closedSubscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), closedSubscription_);
  actionSubscription_ = 0;
  closedSubscription_ = 0;
}

void FreedesktopNotifications::show(std::uint64_t key, const DesktopNotification& notification) {
  // Without a server the notification is dropped, not queued.
  if (!connection_) return;
  // Creates the entry on first use. A later show with the same key sends its serverId as the id to
  // replace, so the server updates the one notification instead of adding another.
  Entry& entry = entries_[key];
  if (!bodyMarkup_) {
    entry.waiting = notification;
    return;
  }
  notify(key, entry, notification);
}

void FreedesktopNotifications::notify(std::uint64_t key, Entry& entry,
                                      const DesktopNotification& notification) {
  // The serial marks this call as the entry's latest, so an earlier reply for the key no longer
  // matches.
  entry.pendingCall = nextCall_++;

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions are id/label pairs: the default action, invoked by clicking the notification, is
  // labelled with actionLabel.
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", notification.actionLabel.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!notification.desktopEntry.empty()) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(notification.desktopEntry.c_str()));
  }
  // Sent once the server has answered; in doubt the body would be escaped.
  const std::string body = bodyText(notification.body, bodyMarkup_.value_or(true));
  // The trailing -1 leaves the expiry to the server, and a serverId of 0 asks for a new
  // notification.
  GVariant* parameters = g_variant_new(
      "(susssasa{sv}i)", notification.applicationName.c_str(), entry.serverId,
      notification.iconName.c_str(), notification.title.c_str(), body.c_str(), &actions, &hints,
      -1);
  g_dbus_connection_call(connection_.get(), kBusName, kObjectPath, kInterface, "Notify",
                         parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), handleNotifyReply,
                         new NotifyCall{this, key, entry.pendingCall});
}

void FreedesktopNotifications::handleNotifyReply(GObject* source, GAsyncResult* result,
                                                 gpointer data) {
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  // Cancelled: the owner is gone.
  if (cancelled) return;
  FreedesktopNotifications& owner = *call->owner;
  std::uint32_t serverId = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &serverId);
  auto entry = owner.entries_.find(call->key);
  if (entry == owner.entries_.end() || entry->second.pendingCall != call->serial) {
    // Withdrawn (or replaced by a later call that will answer itself) meanwhile.
    if (serverId && (entry == owner.entries_.end() || entry->second.serverId != serverId)) {
      owner.closeOnServer(serverId);
    }
    return;
  }
  entry->second.pendingCall = 0;
  // A failed call yields 0, and the entry is dropped, so the key no longer has a notification.
  if (!serverId) {
    owner.entries_.erase(entry);
    return;
  }
  entry->second.serverId = serverId;
}

void FreedesktopNotifications::withdraw(std::uint64_t key) {
  auto entry = entries_.find(key);
  if (entry == entries_.end()) return;
  const std::uint32_t serverId = entry->second.serverId;
  // Erased before closing, so the NotificationClosed signal that follows finds no entry and fires
  // no onDismissed.
  entries_.erase(entry);
  if (serverId) closeOnServer(serverId);
}

void FreedesktopNotifications::closeOnServer(std::uint32_t serverId) {
  if (!connection_) return;
  g_dbus_connection_call(connection_.get(), kBusName, kObjectPath, kInterface,
                         "CloseNotification", g_variant_new("(u)", serverId), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), nullptr, nullptr);
}

std::map<std::uint64_t, FreedesktopNotifications::Entry>::iterator
FreedesktopNotifications::findByServerId(std::uint32_t serverId) {
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    // Id 0 never matches, so entries still awaiting their Notify reply cannot be found by a
    // signal.
    if (serverId && entry->second.serverId == serverId) return entry;
  }
  return entries_.end();
}

void FreedesktopNotifications::handleSignal(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar* signal,
                                            GVariant* parameters, gpointer self) {
  auto& notifications = *static_cast<FreedesktopNotifications*>(self);
  const std::string_view name = signal ? signal : "";
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 serverId = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &serverId, &action);
    auto entry = notifications.findByServerId(serverId);
    // Only the default action counts, and the entry stays until the server reports it closed.
    if (entry == notifications.entries_.end() || g_strcmp0(action, kDefaultAction) != 0) return;
    if (notifications.events_.onActivated) notifications.events_.onActivated(entry->first);
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 serverId = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &serverId, &reason);
    auto entry = notifications.findByServerId(serverId);
    if (entry == notifications.entries_.end()) return;
    // The key is copied before erasing, and the entry is gone before onDismissed runs, so the
    // callback may show a new notification under the same key.
    const std::uint64_t key = entry->first;
    notifications.entries_.erase(entry);
    if (notifications.events_.onDismissed) notifications.events_.onDismissed(key);
  }
}

}  // namespace tilewick
