#include "platform/gtk/presence/MutterIdleMonitor.h"

#include "platform/gtk/support/BootClock.h"
#include "platform/gtk/support/DBusCallResult.h"

#include <memory>

namespace tilewick {
namespace {

constexpr const char* kBusName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kObjectPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
constexpr int kCallTimeoutMs = 5000;
// The idle watch fires this long after the last input; until then the user counts as active.
constexpr guint64 kIdleAfterMs = 1000;
// The first reading is waited for at most this long: the first presence report follows at once.
constexpr int kFirstReadingTimeoutMs = 1000;

}  // namespace

MutterIdleMonitor::MutterIdleMonitor()
    : cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  readFirstIdletime();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), handleBus, this);
}

// Asked once before anything else, as the X server's idle time is on X11: the report made right
// after watching begins already carries the minutes the member was away, not a fresh start.
// The application's session bus is open by now, and a compositor without the service answers
// at once.
void MutterIdleMonitor::readFirstIdletime() {
  auto bus = GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return;
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), kBusName, kObjectPath, kInterface, "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kFirstReadingTimeoutMs, nullptr, &rawError));
  GErrorPtr error(rawError);
  if (!reply) return;
  guint64 idleMs = 0;
  g_variant_get(reply.get(), "(t)", &idleMs);
  lastInput_ = bootClockSeconds() - static_cast<double>(idleMs) / 1000.0;
}

MutterIdleMonitor::~MutterIdleMonitor() {
  g_cancellable_cancel(cancellable_.get());
  if (nameWatch_) g_bus_unwatch_name(nameWatch_);
  if (!bus_) return;
  if (signalSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), signalSubscription_);
  // The compositor drops a client's watches only when its bus connection closes, which the
  // process's shared connection never does.
  for (guint watch : {idleWatch_, activeWatch_}) {
    if (!watch) continue;
    g_dbus_connection_call(bus_.get(), kBusName, kObjectPath, kInterface, "RemoveWatch",
                           g_variant_new("(u)", watch), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kCallTimeoutMs, nullptr, nullptr, nullptr);
  }
}

std::optional<double> MutterIdleMonitor::secondsSinceAnyInput() const {
  if (!lastInput_) return std::nullopt;
  if (active_) return 0.0;
  return bootClockSeconds() - *lastInput_;
}

void MutterIdleMonitor::handleBus(GObject*, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  auto bus = finishBus(result, cancelled);
  if (cancelled || !bus) return;
  auto* monitor = static_cast<MutterIdleMonitor*>(self);
  monitor->bus_ = std::move(bus);
  monitor->signalSubscription_ = g_dbus_connection_signal_subscribe(
      monitor->bus_.get(), kBusName, kInterface, "WatchFired", kObjectPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, handleWatchFired, monitor, nullptr);
  monitor->nameWatch_ = g_bus_watch_name_on_connection(
      monitor->bus_.get(), kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE, handleNameAppeared,
      handleNameVanished, monitor, nullptr);
}

void MutterIdleMonitor::call(const char* method, GVariant* parameters,
                             const GVariantType* replyType, GAsyncReadyCallback callback) {
  g_dbus_connection_call(bus_.get(), kBusName, kObjectPath, kInterface, method, parameters,
                         replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                         cancellable_.get(), callback, this);
}

// The watches go first, so that whatever happens after the idle time is read is seen.
void MutterIdleMonitor::handleNameAppeared(GDBusConnection*, const gchar*, const gchar*,
                                           gpointer self) {
  auto* monitor = static_cast<MutterIdleMonitor*>(self);
  // The first reading stays until the compositor answers again; a vanished compositor's is gone.
  const std::optional<double> reading = monitor->lastInput_;
  monitor->forget();
  monitor->lastInput_ = reading;
  monitor->call("AddIdleWatch", g_variant_new("(t)", kIdleAfterMs), G_VARIANT_TYPE("(u)"),
                handleIdleWatchAdded);
  monitor->addActiveWatch();
  monitor->call("GetIdletime", nullptr, G_VARIANT_TYPE("(t)"), handleIdletime);
}

void MutterIdleMonitor::handleNameVanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<MutterIdleMonitor*>(self)->forget();
}

void MutterIdleMonitor::forget() {
  lastInput_.reset();
  active_ = false;
  firstIdleFire_ = true;
  idleWatch_ = 0;
  activeWatch_ = 0;
}

// The active watch fires once, on the first input after it was added. Input in the instant
// before the compositor has it is seen when the idle time next passes a second.
void MutterIdleMonitor::addActiveWatch() {
  call("AddUserActiveWatch", nullptr, G_VARIANT_TYPE("(u)"), handleActiveWatchAdded);
}

void MutterIdleMonitor::handleIdletime(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  auto* monitor = static_cast<MutterIdleMonitor*>(self);
  guint64 idleMs = 0;
  g_variant_get(reply.get(), "(t)", &idleMs);
  // Input after the question was answered knows better.
  if (monitor->active_) return;
  monitor->lastInput_ = bootClockSeconds() - static_cast<double>(idleMs) / 1000.0;
}

void MutterIdleMonitor::handleIdleWatchAdded(GObject* source, GAsyncResult* result,
                                             gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  g_variant_get(reply.get(), "(u)", &static_cast<MutterIdleMonitor*>(self)->idleWatch_);
}

void MutterIdleMonitor::handleActiveWatchAdded(GObject* source, GAsyncResult* result,
                                               gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  g_variant_get(reply.get(), "(u)", &static_cast<MutterIdleMonitor*>(self)->activeWatch_);
}

void MutterIdleMonitor::handleWatchFired(GDBusConnection*, const gchar*, const gchar*,
                                         const gchar*, const gchar*, GVariant* parameters,
                                         gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
  auto* monitor = static_cast<MutterIdleMonitor*>(self);
  guint32 watch = 0;
  g_variant_get(parameters, "(u)", &watch);
  const double now = bootClockSeconds();
  if (watch != 0 && watch == monitor->idleWatch_) {
    // The watch fires as the idle time passes one second, except that a watch added while
    // the user was already idle fires at once: then the idle time asked for is older and right.
    const double idleSince = now - static_cast<double>(kIdleAfterMs) / 1000.0;
    const bool keepAnswer = monitor->firstIdleFire_ && monitor->lastInput_ && !monitor->active_ &&
                            *monitor->lastInput_ < idleSince;
    if (!keepAnswer) monitor->lastInput_ = idleSince;
    monitor->firstIdleFire_ = false;
    monitor->active_ = false;
    monitor->addActiveWatch();
  } else if (watch != 0 && watch == monitor->activeWatch_) {
    monitor->activeWatch_ = 0;
    monitor->lastInput_ = now;
    monitor->active_ = true;
  }
}

}  // namespace tilewick
