#include "platform/gtk/presence/GnomeShellActiveWindow.h"

#include "platform/gtk/support/DBusCallResult.h"

namespace tilewick {
namespace {

constexpr const char* kName = "app.tilewick.ActiveWindow";
constexpr const char* kPath = "/app/tilewick/ActiveWindow";
constexpr const char* kInterface = "app.tilewick.ActiveWindow";
constexpr int kCallTimeoutMs = 5000;

}  // namespace

GnomeShellActiveWindow::GnomeShellActiveWindow()
    : cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), handleBus, this);
}

GnomeShellActiveWindow::~GnomeShellActiveWindow() {
  g_cancellable_cancel(cancellable_.get());
  if (nameWatch_) g_bus_unwatch_name(nameWatch_);
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

std::optional<FrontmostApplication> GnomeShellActiveWindow::frontmost() {
  if (!reported_ || identifier_.empty()) return std::nullopt;
  FrontmostApplication app;
  app.identifier = identifier_;
  app.name = names_.nameFor(identifier_).value_or(identifier_);
  return app;
}

void GnomeShellActiveWindow::handleBus(GObject*, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  auto bus = finishBus(result, cancelled);
  if (cancelled || !bus) return;
  auto* watcher = static_cast<GnomeShellActiveWindow*>(self);
  watcher->bus_ = std::move(bus);
  watcher->subscription_ = g_dbus_connection_signal_subscribe(
      watcher->bus_.get(), nullptr, kInterface, "Changed", kPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, handleChanged, watcher, nullptr);
  watcher->nameWatch_ = g_bus_watch_name_on_connection(
      watcher->bus_.get(), kName, G_BUS_NAME_WATCHER_FLAGS_NONE, handleNameAppeared,
      handleNameVanished, watcher, nullptr);
}

void GnomeShellActiveWindow::forget() {
  owner_.clear();
  candidate_.clear();
  reported_ = false;
  identifier_.clear();
}

// Any client could own the name: the extension runs inside the shell, so its owner must be the
// connection that owns org.gnome.Shell.
void GnomeShellActiveWindow::handleNameAppeared(GDBusConnection*, const gchar*,
                                                const gchar* owner, gpointer self) {
  auto* watcher = static_cast<GnomeShellActiveWindow*>(self);
  watcher->forget();
  watcher->candidate_ = owner ? owner : "";
  g_dbus_connection_call(watcher->bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetNameOwner",
                         g_variant_new("(s)", "org.gnome.Shell"), G_VARIANT_TYPE("(s)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, watcher->cancellable_.get(),
                         handleShellOwner, watcher);
}

void GnomeShellActiveWindow::handleNameVanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<GnomeShellActiveWindow*>(self)->forget();
}

void GnomeShellActiveWindow::handleShellOwner(GObject* source, GAsyncResult* result,
                                              gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  auto* watcher = static_cast<GnomeShellActiveWindow*>(self);
  const gchar* shell = nullptr;
  g_variant_get(reply.get(), "(&s)", &shell);
  if (!shell || watcher->candidate_ != shell) return;
  watcher->owner_ = watcher->candidate_;
  g_dbus_connection_call(watcher->bus_.get(), watcher->owner_.c_str(), kPath, kInterface, "Get",
                         nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kCallTimeoutMs, watcher->cancellable_.get(), handleCurrent, watcher);
}

void GnomeShellActiveWindow::handleCurrent(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  auto* watcher = static_cast<GnomeShellActiveWindow*>(self);
  const gchar* identifier = nullptr;
  g_variant_get(reply.get(), "(&s)", &identifier);
  watcher->identifier_ = identifier ? identifier : "";
  watcher->reported_ = true;
}

void GnomeShellActiveWindow::handleChanged(GDBusConnection*, const gchar* sender, const gchar*,
                                           const gchar*, const gchar*, GVariant* parameters,
                                           gpointer self) {
  auto* watcher = static_cast<GnomeShellActiveWindow*>(self);
  if (watcher->owner_.empty() || !sender || watcher->owner_ != sender) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
  const gchar* identifier = nullptr;
  g_variant_get(parameters, "(&s)", &identifier);
  watcher->identifier_ = identifier ? identifier : "";
  watcher->reported_ = true;
}

}  // namespace tilewick
