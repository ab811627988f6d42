#include "platform/gtk/presence/GtkPresenceProbes.h"

#include "platform/gtk/support/BootClock.h"
#include "platform/gtk/presence/GnomeShellActiveWindow.h"
#include "platform/gtk/presence/KWinActiveWindow.h"
#include "platform/gtk/presence/MutterIdleMonitor.h"
#include "platform/gtk/presence/PulseAudioProbe.h"
#include "platform/gtk/presence/ScreenLockProbe.h"
#include "platform/gtk/presence/ScreenSaverIdleTime.h"
#include "platform/gtk/presence/WaylandPresenceWatcher.h"
#include "platform/gtk/presence/X11PresenceWatcher.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>

namespace tilewick {
namespace {

// The X display to watch: the toolkit's when it runs on X11, none when it runs on another
// window system (XWayland would only show the X clients), $DISPLAY before the toolkit is up.
std::optional<std::string> x11DisplayName() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) {
    const char* name = g_getenv("DISPLAY");
    if (!name || !*name) return std::nullopt;
    return std::string(name);
  }
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  return std::string(gdk_display_get_name(display));
}

// A Wayland compositor shows an X client (XWayland) only the input aimed at X windows, so
// in such a session the presence comes from the compositor itself.
bool isWaylandSession() {
  const char* display = g_getenv("WAYLAND_DISPLAY");
  return (display && *display) || g_strcmp0(g_getenv("XDG_SESSION_TYPE"), "wayland") == 0;
}

std::optional<double> fresher(std::optional<double> a, std::optional<double> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

struct GtkPresenceProbes::Sources {
  std::unique_ptr<X11PresenceWatcher> x11;
  // Wayland session only.
  std::unique_ptr<MutterIdleMonitor> mutter;
  std::unique_ptr<WaylandPresenceWatcher> wayland;
  std::unique_ptr<ScreenSaverIdleTime> screenSaver;
  // KDE Plasma: the active window, native Wayland ones included.
  std::unique_ptr<KWinActiveWindow> kwin;
  // GNOME: the same from the client's shell extension, once the member enabled it.
  std::unique_ptr<GnomeShellActiveWindow> gnomeShell;
  PulseAudioProbe audio;
  ScreenLockProbe lock;

  // The compositor's any-input idle, from the first source that knows it: GNOME's idle
  // monitor, the Wayland idle protocols, the screen saver service.
  std::optional<double> compositorIdle() const {
    if (auto idle = mutter ? mutter->secondsSinceAnyInput() : std::nullopt) return idle;
    if (auto idle = wayland ? wayland->secondsSinceAnyInput() : std::nullopt) return idle;
    if (screenSaver) return screenSaver->secondsSinceAnyInput();
    return std::nullopt;
  }
  // Only asked while neither of the first two knows.
  bool screenSaverNeeded() const {
    return !(mutter && mutter->secondsSinceAnyInput()) &&
           !(wayland && wayland->secondsSinceAnyInput());
  }
};

// One user of the sources; the sources close when the last one goes.
class GtkPresenceProbes::Use : public PresenceSubscription {
 public:
  Use(GtkPresenceProbes& probes, std::function<void()> onEnd = {})
      : probes_(probes), onEnd_(std::move(onEnd)) {
    probes_.acquire();
  }
  ~Use() override {
    if (onEnd_) onEnd_();
    probes_.release();
  }

 private:
  GtkPresenceProbes& probes_;
  std::function<void()> onEnd_;
};

GtkPresenceProbes::GtkPresenceProbes() = default;

GtkPresenceProbes::~GtkPresenceProbes() = default;

void GtkPresenceProbes::acquire() {
  if (users_++ > 0) return;
  watchingSince_ = bootClockSeconds();
  waylandSession_ = isWaylandSession();
  sources_ = std::make_unique<Sources>();
  if (waylandSession_) {
    sources_->mutter = std::make_unique<MutterIdleMonitor>();
    sources_->wayland = WaylandPresenceWatcher::open();
    sources_->kwin = std::make_unique<KWinActiveWindow>();
    sources_->gnomeShell = std::make_unique<GnomeShellActiveWindow>();
    Sources* sources = sources_.get();
    sources_->screenSaver =
        std::make_unique<ScreenSaverIdleTime>([sources] { return sources->screenSaverNeeded(); });
  }
  if (auto name = x11DisplayName()) {
    X11PresenceWatcher::Events events;
    events.onForeignKeyPress = [this] { forwardKeyPress(); };
    // XWayland's screen saver counts only the input of X windows: its blanking says nothing
    // of a Wayland session's displays.
    if (!waylandSession_) {
      events.onDisplaySleep = [this] { forwardSleep(); };
      events.onDisplayWake = [this] { forwardWake(); };
    }
    sources_->x11 = X11PresenceWatcher::open(name->c_str(), std::move(events));
    if (sources_->x11) rawKeyEvents_ = sources_->x11->hasRawKeyEvents();
  }
}

void GtkPresenceProbes::release() {
  if (--users_ > 0) return;
  sources_.reset();
}

std::unique_ptr<PresenceSubscription> GtkPresenceProbes::startWatching() {
  return std::make_unique<Use>(*this);
}

// In a Wayland session the compositor tells only when the last input of any kind was. The
// pointer clocks follow it; keys and scrolling are claimed only from what XWayland saw of
// them, so neither typing nor reading is ever made up from pointer motion.
std::optional<double> GtkPresenceProbes::secondsSinceLastInput(InputKind kind) {
  if (!sources_) return std::nullopt;
  std::optional<double> seen;
  if (sources_->x11) seen = sources_->x11->secondsSince(kind);
  if (waylandSession_ && (kind == InputKind::Move || kind == InputKind::LeftClick)) {
    seen = fresher(seen, sources_->compositorIdle());
  }
  return seen;
}

// Without any source of input the user counts as present when watching began: the client was
// just started, or the monitor just switched on. XWayland sees only the input of X windows, but
// sees it whatever holds the session awake: it may lower the compositor's idle time, never
// raise it. Its screen saver's idle time says nothing in a Wayland session (the compositor
// starts XWayland for the first X client, this one as a rule): only input it saw counts there.
std::optional<double> GtkPresenceProbes::secondsSinceAnyInput() {
  if (!sources_) return std::nullopt;
  const std::optional<double> x11 =
      !sources_->x11 ? std::nullopt
      : waylandSession_ ? sources_->x11->secondsSinceSeenInput()
                        : std::optional<double>(sources_->x11->secondsSinceAnyInput());
  if (auto compositor = sources_->compositorIdle()) return fresher(compositor, x11);
  if (x11) return x11;
  return bootClockSeconds() - watchingSince_;
}

bool GtkPresenceProbes::isScreenLocked() { return sources_ && sources_->lock.locked(); }

bool GtkPresenceProbes::isAnyInputDeviceRunning() {
  return sources_ && sources_->audio.anyCaptureRunning();
}

bool GtkPresenceProbes::isDefaultOutputDeviceRunning() {
  return sources_ && sources_->audio.defaultSinkRunning();
}

// A compositor that lists its windows (wlroots) knows every application, XWayland's
// included. Otherwise X windows are known, and a native Wayland window in front leaves the X
// active window empty: then KWin's script or the client's GNOME Shell extension tells it where
// they run, and nothing else does.
std::optional<FrontmostApplication> GtkPresenceProbes::frontmostApplication() {
  if (!sources_) return std::nullopt;
  if (sources_->wayland && sources_->wayland->listsToplevels()) return sources_->wayland->frontmost();
  std::optional<FrontmostApplication> x11 =
      sources_->x11 ? sources_->x11->windows().frontmost() : std::nullopt;
  if (x11 && !x11->identifier.empty()) return x11;
  if (sources_->kwin && sources_->kwin->reports()) return sources_->kwin->frontmost();
  if (sources_->gnomeShell && sources_->gnomeShell->reports()) {
    return sources_->gnomeShell->frontmost();
  }
  return x11;
}

std::vector<std::string> GtkPresenceProbes::runningApplicationIdentifiers() {
  if (!sources_) return {};
  if (sources_->wayland && sources_->wayland->listsToplevels()) {
    return sources_->wayland->runningIdentifiers();
  }
  if (!sources_->x11) return {};
  return sources_->x11->windows().runningIdentifiers();
}

// Raw key events reach every X client that asks, so "trusted" means only that the display
// offers them. The answer is kept: it does not change while the display lives. In a Wayland
// session no client sees the keys of the others.
bool GtkPresenceProbes::isAccessibilityTrusted() {
  if (isWaylandSession()) return false;
  if (!rawKeyEvents_) {
    auto name = x11DisplayName();
    rawKeyEvents_ = name && X11PresenceWatcher::displayHasRawKeyEvents(name->c_str());
  }
  return *rawKeyEvents_;
}

std::unique_ptr<PresenceSubscription> GtkPresenceProbes::addKeyDownMonitor(
    std::function<void()> onKeyDown) {
  if (!isAccessibilityTrusted()) return nullptr;
  auto entry = keyMonitors_.insert(keyMonitors_.end(), std::move(onKeyDown));
  return std::make_unique<Use>(*this, [this, entry] { keyMonitors_.erase(entry); });
}

std::unique_ptr<PresenceSubscription> GtkPresenceProbes::observeDisplaySleepWake(
    std::function<void()> onSleep, std::function<void()> onWake) {
  auto entry = sleepWakeObservers_.insert(sleepWakeObservers_.end(),
                                          SleepWake{std::move(onSleep), std::move(onWake)});
  auto use = std::make_unique<Use>(*this, [this, entry] { sleepWakeObservers_.erase(entry); });
  // Displays that were asleep before anyone watched send no notice of it.
  if (!waylandSession_ && sources_->x11 && sources_->x11->displaysBlanked()) entry->onSleep();
  return use;
}

// Handlers may drop their own subscription, so each walk runs over a copy.
void GtkPresenceProbes::forwardKeyPress() {
  auto monitors = keyMonitors_;
  for (auto& monitor : monitors) monitor();
}

void GtkPresenceProbes::forwardSleep() {
  auto observers = sleepWakeObservers_;
  for (auto& observer : observers) observer.onSleep();
}

void GtkPresenceProbes::forwardWake() {
  auto observers = sleepWakeObservers_;
  for (auto& observer : observers) observer.onWake();
}

}  // namespace tilewick
