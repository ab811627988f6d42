/*
 * Tracks two independent D-Bus sources of lock state and reports each change through onChange_.
 * The constructor asks for both buses at once. The session bus leads to a name watch and an
 * ActiveChanged subscription for each screen saver service. The system bus leads to this session's
 * logind object, a PropertiesChanged subscription on it and a read of LockedHint. All calls share
 * cancellable_, which the destructor cancels so that later replies return before touching the
 * object.
 */
#include "platform/gtk/presence/ScreenLockProbe.h"

#include "platform/gtk/support/DBusCallResult.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace tilewick {
namespace {

struct ScreenSaverService {
  const char* busName;
  const char* objectPath;
  const char* interfaceName;
};

// All five services are watched together; those that own their name and answer take part side by
// side.
constexpr ScreenSaverService kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver", "org.cinnamon.ScreenSaver"},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver", "org.mate.ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver", "org.xfce.ScreenSaver"},
};

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindSessionInterface = "org.freedesktop.login1.Session";
constexpr int kCallTimeoutMs = 5000;

// Yields nothing for a null or non-boolean value; both callers then count the session as unlocked.
std::optional<bool> booleanInVariant(GVariant* value) {
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
    return g_variant_get_boolean(value) != FALSE;
  }
  return std::nullopt;
}

}  // namespace

ScreenLockProbe::ScreenLockProbe()
    : cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  // The lookups finish in either order; a bus that cannot be reached only disables its own source.
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), handleSessionBus, this);
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), handleSystemBus, this);
}

ScreenLockProbe::~ScreenLockProbe() {
  // Cancelling first makes pending replies return early; watches and subscriptions are then
  // removed because their user data points at this object and its entries.
  g_cancellable_cancel(cancellable_.get());
  for (auto& saver : screenSavers_) {
    if (saver->watchId) g_bus_unwatch_name(saver->watchId);
    if (saver->signalId) g_dbus_connection_signal_unsubscribe(sessionBus_.get(), saver->signalId);
  }
  if (sessionSignalId_) g_dbus_connection_signal_unsubscribe(systemBus_.get(), sessionSignalId_);
}

bool ScreenLockProbe::locked() const {
  // Example: logind reports unlocked but the GNOME service answered active, so the session counts
  // as locked.
  if (lockedHint_) return true;
  for (const auto& saver : screenSavers_) {
    if (saver->answered && saver->active) return true;
  }
  return false;
}

void ScreenLockProbe::handleSessionBus(GObject*, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  auto bus = finishBus(result, cancelled);
  // On cancellation self may already be destroyed, so it is not touched; a failed lookup is not
  // retried.
  if (cancelled || !bus) return;
  auto* probe = static_cast<ScreenLockProbe*>(self);
  probe->sessionBus_ = std::move(bus);
  probe->watchScreenSavers();
}

void ScreenLockProbe::handleSystemBus(GObject*, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  auto bus = finishBus(result, cancelled);
  if (cancelled || !bus) return;
  auto* probe = static_cast<ScreenLockProbe*>(self);
  probe->systemBus_ = std::move(bus);
  probe->findLogindSession();
}

void ScreenLockProbe::watchScreenSavers() {
  for (const ScreenSaverService& service : kScreenSavers) {
    // Each entry lives on the heap, so the address given as user data to its signal and name watch
    // stays valid as the vector grows.
    auto saver = std::make_unique<ScreenSaver>(
        ScreenSaver{this, service.busName, service.objectPath, service.interfaceName});
    saver->signalId = g_dbus_connection_signal_subscribe(
        sessionBus_.get(), service.busName, service.interfaceName, "ActiveChanged",
        service.objectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, handleActiveChanged, saver.get(),
        nullptr);
    saver->watchId = g_bus_watch_name_on_connection(sessionBus_.get(), service.busName,
                                                    G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                    handleNameAppeared, handleNameVanished,
                                                    saver.get(), nullptr);
    screenSavers_.push_back(std::move(saver));
  }
}

// A service that owns the name is asked once; some answer GetActive with an error (they only
// implement inhibition), and those never count.
void ScreenLockProbe::handleNameAppeared(GDBusConnection* connection, const gchar*,
                                         const gchar* owner, gpointer data) {
  auto* saver = static_cast<ScreenSaver*>(data);
  // The call goes to the owner that just appeared; NO_AUTO_START keeps it from activating a
  // service, and any other reply shape comes back as an error.
  g_dbus_connection_call(connection, owner, saver->objectPath, saver->interfaceName, "GetActive",
                         nullptr, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kCallTimeoutMs, saver->owner->cancellable_.get(), handleGetActive, saver);
}

void ScreenLockProbe::handleNameVanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* saver = static_cast<ScreenSaver*>(data);
  // A service that left no longer counts, even if it last reported active.
  saver->answered = false;
  saver->active = false;
  saver->owner->reportChange();
}

void ScreenLockProbe::handleGetActive(GObject* source, GAsyncResult* result, gpointer data) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled) return;
  auto* saver = static_cast<ScreenSaver*>(data);
  // An error reply leaves answered unchanged, so a service that never answered stays out of
  // locked().
  if (!reply) return;
  gboolean active = FALSE;
  g_variant_get(reply.get(), "(b)", &active);
  saver->answered = true;
  saver->active = active != FALSE;
  saver->owner->reportChange();
}

void ScreenLockProbe::handleActiveChanged(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar*, GVariant* parameters,
                                          gpointer data) {
  // A signal with other arguments is ignored instead of being read with a mismatched format.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  auto* saver = static_cast<ScreenSaver*>(data);
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  // A signal counts as an answer, so a service that failed GetActive still takes part once it
  // announces a change.
  saver->answered = true;
  saver->active = active != FALSE;
  saver->owner->reportChange();
}

void ScreenLockProbe::findLogindSession() {
  // An empty or missing session id falls back to asking logind which session holds this process.
  const char* sessionId = std::getenv("XDG_SESSION_ID");
  if (sessionId && *sessionId) {
    g_dbus_connection_call(systemBus_.get(), kLogindName, "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "GetSession",
                           g_variant_new("(s)", sessionId), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancellable_.get(),
                           handleSessionPath, this);
  } else {
    g_dbus_connection_call(systemBus_.get(), kLogindName, "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "GetSessionByPID",
                           g_variant_new("(u)", static_cast<guint32>(getpid())),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                           cancellable_.get(), handleSessionPath, this);
  }
}

void ScreenLockProbe::handleSessionPath(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  // Without a reply no session path is known, and LockedHint stays false.
  if (cancelled || !reply) return;
  auto* probe = static_cast<ScreenLockProbe*>(self);
  const gchar* path = nullptr;
  // The &o format borrows the string from the reply, so it is copied into sessionPath_ before the
  // reply is freed.
  g_variant_get(reply.get(), "(&o)", &path);
  probe->sessionPath_ = path ? path : "";
  if (probe->sessionPath_.empty()) return;
  // Subscribing before the first read means a change made while that read is in flight is still
  // delivered.
  probe->sessionSignalId_ = g_dbus_connection_signal_subscribe(
      probe->systemBus_.get(), kLogindName, "org.freedesktop.DBus.Properties",
      "PropertiesChanged", probe->sessionPath_.c_str(), kLogindSessionInterface,
      G_DBUS_SIGNAL_FLAGS_NONE, handleSessionPropertiesChanged, probe, nullptr);
  probe->requestLockedHint();
}

void ScreenLockProbe::requestLockedHint() {
  g_dbus_connection_call(systemBus_.get(), kLogindName, sessionPath_.c_str(),
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kLogindSessionInterface, "LockedHint"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                         cancellable_.get(), handleLockedHint, this);
}

void ScreenLockProbe::handleLockedHint(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  auto* probe = static_cast<ScreenLockProbe*>(self);
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  // The inner variant from (v) is a new reference, and the pointer takes ownership of it.
  GVariantPtr value(boxed);
  probe->lockedHint_ = booleanInVariant(value.get()).value_or(false);
  probe->reportChange();
}

void ScreenLockProbe::handleSessionPropertiesChanged(GDBusConnection*, const gchar*, const gchar*,
                                                     const gchar*, const gchar*,
                                                     GVariant* parameters, gpointer self) {
  // The arguments are the interface name, a dictionary of new values and a list of names that were
  // only invalidated.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  auto* probe = static_cast<ScreenLockProbe*>(self);
  GVariantPtr changed(g_variant_get_child_value(parameters, 1));
  GVariantPtr hint(g_variant_lookup_value(changed.get(), "LockedHint", G_VARIANT_TYPE_BOOLEAN));
  if (hint) {
    probe->lockedHint_ = booleanInVariant(hint.get()).value_or(false);
    probe->reportChange();
    return;
  }
  GVariantPtr invalidated(g_variant_get_child_value(parameters, 2));
  gsize count = 0;
  // Only the array is freed here; the strings stay owned by the invalidated variant.
  const gchar** names = g_variant_get_strv(invalidated.get(), &count);
  std::unique_ptr<const gchar*, GFreeDeleter> ownedNames(names);
  for (gsize i = 0; i < count; ++i) {
    // An invalidated LockedHint carries no value, so it is read again.
    if (g_strcmp0(names[i], "LockedHint") == 0) {
      probe->requestLockedHint();
      break;
    }
  }
}

}  // namespace tilewick
