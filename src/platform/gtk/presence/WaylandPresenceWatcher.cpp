#include "platform/gtk/presence/WaylandPresenceWatcher.h"

#include "platform/gtk/support/BootClock.h"

#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tilewick {

void destroyProxy(ext_idle_notifier_v1* proxy) { ext_idle_notifier_v1_destroy(proxy); }
void destroyProxy(ext_idle_notification_v1* proxy) { ext_idle_notification_v1_destroy(proxy); }
void destroyProxy(org_kde_kwin_idle* proxy) { org_kde_kwin_idle_destroy(proxy); }
void destroyProxy(org_kde_kwin_idle_timeout* proxy) { org_kde_kwin_idle_timeout_release(proxy); }

namespace {

// The idle notification fires this long after the last input; until then the user counts as
// active.
constexpr uint32_t kIdleAfterMs = 1000;
constexpr uint32_t kIdleNotifierVersion = 2;

WaylandPresenceWatcher& watcherOf(void* data) { return *static_cast<WaylandPresenceWatcher*>(data); }

}  // namespace

// The listeners are tables of plain functions; each forwards to the watcher it was given.
const wl_registry_listener WaylandPresenceWatcher::registryListener = {
    [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
      watcherOf(data).bindGlobal(name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

const wl_callback_listener WaylandPresenceWatcher::syncListener = {
    [](void* data, wl_callback*, uint32_t) { watcherOf(data).globalsKnown(); },
};

const ext_idle_notification_v1_listener WaylandPresenceWatcher::idleNotificationListener = {
    [](void* data, ext_idle_notification_v1*) { watcherOf(data).noteIdle(kIdleAfterMs / 1000.0); },
    [](void* data, ext_idle_notification_v1*) { watcherOf(data).noteActive(); },
};

const org_kde_kwin_idle_timeout_listener WaylandPresenceWatcher::kdeIdleListener = {
    [](void* data, org_kde_kwin_idle_timeout*) { watcherOf(data).noteIdle(kIdleAfterMs / 1000.0); },
    [](void* data, org_kde_kwin_idle_timeout*) { watcherOf(data).noteActive(); },
};

std::unique_ptr<WaylandPresenceWatcher> WaylandPresenceWatcher::open() {
  // A socket handed over in WAYLAND_SOCKET belongs to the toolkit; it cannot be shared.
  const char* name = g_getenv("WAYLAND_DISPLAY");
  if (!name || !*name || g_getenv("WAYLAND_SOCKET")) return nullptr;
  WaylandDisplayPtr display(wl_display_connect(name));
  if (!display) return nullptr;
  std::unique_ptr<WaylandPresenceWatcher> watcher(new WaylandPresenceWatcher(std::move(display)));
  watcher->start();
  return watcher;
}

WaylandPresenceWatcher::WaylandPresenceWatcher(WaylandDisplayPtr display)
    : display_(std::move(display)) {}

// The proxies go before the connection they belong to (members are destroyed in reverse).
WaylandPresenceWatcher::~WaylandPresenceWatcher() {
  source_.reset();
  toplevels_.forgetWindows();
}

void WaylandPresenceWatcher::start() {
  registry_.reset(wl_display_get_registry(display_.get()));
  wl_registry_add_listener(registry_.get(), &registryListener, this);
  // The answer to this comes after every global has been announced.
  sync_.reset(wl_display_sync(display_.get()));
  wl_callback_add_listener(sync_.get(), &syncListener, this);
  source_ = SourceHandle(g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, wl_display_get_fd(display_.get()),
      static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), handleReadable, this, nullptr));
  flush();
}

void WaylandPresenceWatcher::bindGlobal(uint32_t name, const char* interface, uint32_t version) {
  auto bind = [&](const wl_interface& type, uint32_t wanted) {
    return wl_registry_bind(registry_.get(), name, &type, std::min(version, wanted));
  };
  if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
    seat_.reset(static_cast<wl_seat*>(bind(wl_seat_interface, 1)));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    idleNotifier_.reset(static_cast<ext_idle_notifier_v1*>(
        bind(ext_idle_notifier_v1_interface, kIdleNotifierVersion)));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    kdeIdle_.reset(static_cast<org_kde_kwin_idle*>(bind(org_kde_kwin_idle_interface, 1)));
  } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
    toplevels_.bind(registry_.get(), name, version);
  }
}

// The newer idle protocol where there is one, the older KDE one otherwise. Nothing is known
// of the time before the notification exists, so the user counts as present from here: a
// notification comes within a second if not.
void WaylandPresenceWatcher::globalsKnown() {
  sync_.reset();
  if (!seat_) return;
  if (idleNotifier_) {
    // The input idle of version 2 counts only the user's input. The plain one also stops while
    // any application holds the session awake (a video playing): no "idled" without input,
    // and on some compositors no "resumed" with it.
    const bool inputIdle = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(idleNotifier_.get())) >=
                           EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION;
    idleNotification_.reset(
        inputIdle ? ext_idle_notifier_v1_get_input_idle_notification(idleNotifier_.get(),
                                                                     kIdleAfterMs, seat_.get())
                  : ext_idle_notifier_v1_get_idle_notification(idleNotifier_.get(), kIdleAfterMs,
                                                               seat_.get()));
    ext_idle_notification_v1_add_listener(idleNotification_.get(), &idleNotificationListener,
                                          this);
  } else if (kdeIdle_) {
    kdeIdleTimeout_.reset(
        org_kde_kwin_idle_get_idle_timeout(kdeIdle_.get(), seat_.get(), kIdleAfterMs));
    org_kde_kwin_idle_timeout_add_listener(kdeIdleTimeout_.get(), &kdeIdleListener, this);
  } else {
    return;
  }
  noteActive();
}

void WaylandPresenceWatcher::noteIdle(double idleSeconds) {
  lastInput_ = bootClockSeconds() - idleSeconds;
  active_ = false;
}

void WaylandPresenceWatcher::noteActive() {
  lastInput_ = bootClockSeconds();
  active_ = true;
}

std::optional<double> WaylandPresenceWatcher::secondsSinceAnyInput() const {
  if (closed_ || !lastInput_) return std::nullopt;
  if (active_) return 0.0;
  return bootClockSeconds() - *lastInput_;
}

gboolean WaylandPresenceWatcher::handleReadable(gint, GIOCondition condition, gpointer self) {
  auto* watcher = static_cast<WaylandPresenceWatcher*>(self);
  if (!(condition & G_IO_IN)) {
    watcher->source_.forget();
    watcher->close();
    return G_SOURCE_REMOVE;
  }
  watcher->dispatch();
  if (!watcher->closed_) return G_SOURCE_CONTINUE;
  watcher->source_.forget();
  return G_SOURCE_REMOVE;
}

// Reads what the socket holds without waiting, then runs the handlers of what was read.
void WaylandPresenceWatcher::dispatch() {
  wl_display* display = display_.get();
  if (wl_display_prepare_read(display) == 0 && wl_display_read_events(display) < 0) {
    close();
    return;
  }
  if (wl_display_dispatch_pending(display) < 0) {
    close();
    return;
  }
  flush();
}

// Requests are a few bytes each; a full socket buffer only delays them to the next flush.
void WaylandPresenceWatcher::flush() {
  if (wl_display_flush(display_.get()) < 0 && errno != EAGAIN) close();
}

// The compositor went away or broke the connection: nothing more is known.
void WaylandPresenceWatcher::close() {
  closed_ = true;
  lastInput_.reset();
  toplevels_.forgetWindows();
}

}  // namespace tilewick
