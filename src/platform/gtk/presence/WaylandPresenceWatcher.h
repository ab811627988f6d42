#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/presence/WaylandToplevelList.h"
#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/support/WaylandHandles.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

#include <glib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// The protocols' destructors are static inline functions of the generated headers; these give
// them the external linkage that the type of a member of a class in a header needs.
void destroyProxy(ext_idle_notifier_v1* proxy);
void destroyProxy(ext_idle_notification_v1* proxy);
void destroyProxy(org_kde_kwin_idle* proxy);
void destroyProxy(org_kde_kwin_idle_timeout* proxy);

// Follows a Wayland session on a connection of its own, driven by the main loop: the
// compositor's idle notifications (ext-idle-notify-v1, else KDE's org_kde_kwin_idle) for the
// time since the last input of any kind, and the wlroots foreign-toplevel list
// (WaylandToplevelList) for the focused and running applications. Everything is learnt from
// events; the queries only read memory, and a protocol the compositor lacks answers "unknown".
class WaylandPresenceWatcher {
 public:
  // Nothing when there is no Wayland display to connect to.
  static std::unique_ptr<WaylandPresenceWatcher> open();
  ~WaylandPresenceWatcher();
  WaylandPresenceWatcher(const WaylandPresenceWatcher&) = delete;
  WaylandPresenceWatcher& operator=(const WaylandPresenceWatcher&) = delete;

  // Seconds since the last input of any kind; nothing without an idle protocol.
  std::optional<double> secondsSinceAnyInput() const;
  // Whether the compositor lists its toplevel windows; only then do the two below tell.
  bool listsToplevels() const { return toplevels_.bound() && !closed_; }
  std::optional<FrontmostApplication> frontmost() { return toplevels_.frontmost(); }
  std::vector<std::string> runningIdentifiers() const { return toplevels_.runningIdentifiers(); }

 private:
  explicit WaylandPresenceWatcher(WaylandDisplayPtr display);
  void start();
  void dispatch();
  void flush();
  void close();
  void bindGlobal(uint32_t name, const char* interface, uint32_t version);
  void globalsKnown();
  void noteIdle(double idleSeconds);
  void noteActive();

  static gboolean handleReadable(gint, GIOCondition condition, gpointer self);
  static const wl_registry_listener registryListener;
  static const wl_callback_listener syncListener;
  static const ext_idle_notification_v1_listener idleNotificationListener;
  static const org_kde_kwin_idle_timeout_listener kdeIdleListener;

  WaylandDisplayPtr display_;
  SourceHandle source_;
  bool closed_ = false;
  WaylandProxy<wl_registry, destroyProxy> registry_;
  WaylandProxy<wl_callback, destroyProxy> sync_;
  WaylandProxy<wl_seat, destroyProxy> seat_;
  WaylandProxy<ext_idle_notifier_v1, destroyProxy> idleNotifier_;
  WaylandProxy<ext_idle_notification_v1, destroyProxy> idleNotification_;
  WaylandProxy<org_kde_kwin_idle, destroyProxy> kdeIdle_;
  WaylandProxy<org_kde_kwin_idle_timeout, destroyProxy> kdeIdleTimeout_;
  WaylandToplevelList toplevels_;
  // Boot-clock seconds of the last input, once an idle protocol runs; `active_` while input
  // came after the last idle second.
  std::optional<double> lastInput_;
  bool active_ = false;
};

}  // namespace tilewick
