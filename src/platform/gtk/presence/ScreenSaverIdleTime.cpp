/*
 * Polls the session's idle time once a second and stores it as the boot-clock moment of the last
 * input. ask() sends at most one call at a time, and only while needed_ returns true. Because the
 * moment is stored, secondsSinceAnyInput() keeps growing between answers; an error answer makes
 * the reading unknown again.
 */
#include "platform/gtk/presence/ScreenSaverIdleTime.h"

#include "platform/gtk/support/BootClock.h"
#include "platform/gtk/support/DBusCallResult.h"

#include <memory>

namespace tilewick {
namespace {

constexpr const char* kBusName = "org.freedesktop.ScreenSaver";
constexpr const char* kObjectPath = "/org/freedesktop/ScreenSaver";
constexpr guint kAskEveryMs = 1000;
constexpr int kCallTimeoutMs = 5000;

}  // namespace

ScreenSaverIdleTime::ScreenSaverIdleTime(std::function<bool()> needed)
    : needed_(std::move(needed)),
      cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), handleBus, this);
}

ScreenSaverIdleTime::~ScreenSaverIdleTime() { g_cancellable_cancel(cancellable_.get()); }

std::optional<double> ScreenSaverIdleTime::secondsSinceAnyInput() const {
  if (!lastInput_) return std::nullopt;
  // Example: lastInput_ 97.5 s and a boot clock of 100.4 s give 2.9 s.
  return bootClockSeconds() - *lastInput_;
}

void ScreenSaverIdleTime::handleBus(GObject*, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  auto bus = finishBus(result, cancelled);
  // Without a bus no timer starts, so the reading stays unknown.
  if (cancelled || !bus) return;
  auto* idle = static_cast<ScreenSaverIdleTime*>(self);
  idle->bus_ = std::move(bus);
  idle->timer_ = SourceHandle(g_timeout_add(kAskEveryMs, handleTimer, idle));
  idle->ask();
}

gboolean ScreenSaverIdleTime::handleTimer(gpointer self) {
  static_cast<ScreenSaverIdleTime*>(self)->ask();
  return G_SOURCE_CONTINUE;
}

// One question at a time: a slow service is never asked again before it answered.
void ScreenSaverIdleTime::ask() {
  if (asking_ || !needed_()) return;
  asking_ = true;
  g_dbus_connection_call(bus_.get(), kBusName, kObjectPath, kBusName, "GetSessionIdleTime",
                         nullptr, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kCallTimeoutMs, cancellable_.get(), handleIdleTime, this);
}

void ScreenSaverIdleTime::handleIdleTime(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  // On cancellation the object may be gone, so asking_ is left alone.
  if (cancelled) return;
  auto* idle = static_cast<ScreenSaverIdleTime*>(self);
  // This is cleared on errors too, so the next tick can ask again.
  idle->asking_ = false;
  // No service, or one that only inhibits: unknown again.
  if (!reply) {
    idle->lastInput_.reset();
    return;
  }
  guint32 idleMs = 0;
  g_variant_get(reply.get(), "(u)", &idleMs);
  // Example: 2500 ms reported at boot-clock 100.0 s gives lastInput_ 97.5 s.
  idle->lastInput_ = bootClockSeconds() - static_cast<double>(idleMs) / 1000.0;
}

}  // namespace tilewick
