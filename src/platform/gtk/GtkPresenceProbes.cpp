#include "platform/gtk/GtkPresenceProbes.h"

#include "platform/gtk/PulseAudioProbe.h"
#include "platform/gtk/ScreenLockProbe.h"
#include "platform/gtk/X11PresenceWatcher.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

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

}  // namespace

struct GtkPresenceProbes::Sources {
  std::unique_ptr<X11PresenceWatcher> x11;
  PulseAudioProbe audio;
  ScreenLockProbe lock;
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

// Without an input source the idle clocks count from here. They start a second in the past
// so that the first reading cannot pass for a key pressed just now.
GtkPresenceProbes::GtkPresenceProbes() : watchingSince_(g_get_monotonic_time() - G_USEC_PER_SEC) {}

GtkPresenceProbes::~GtkPresenceProbes() = default;

void GtkPresenceProbes::acquire() {
  if (users_++ > 0) return;
  sources_ = std::make_unique<Sources>();
  if (auto name = x11DisplayName()) {
    X11PresenceWatcher::Events events;
    events.onForeignKeyPress = [this] { forwardKeyPress(); };
    events.onDisplaySleep = [this] { forwardSleep(); };
    events.onDisplayWake = [this] { forwardWake(); };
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

double GtkPresenceProbes::secondsSinceLastInput(InputKind kind) {
  if (sources_ && sources_->x11) return sources_->x11->secondsSince(kind);
  return static_cast<double>(g_get_monotonic_time() - watchingSince_) / 1e6;
}

bool GtkPresenceProbes::isScreenLocked() { return sources_ && sources_->lock.locked(); }

bool GtkPresenceProbes::isAnyInputDeviceRunning() {
  return sources_ && sources_->audio.anyCaptureRunning();
}

bool GtkPresenceProbes::isDefaultOutputDeviceRunning() {
  return sources_ && sources_->audio.defaultSinkRunning();
}

std::optional<FrontmostApplication> GtkPresenceProbes::frontmostApplication() {
  if (!sources_ || !sources_->x11) return std::nullopt;
  return sources_->x11->frontmost();
}

std::vector<std::string> GtkPresenceProbes::runningApplicationIdentifiers() {
  if (!sources_ || !sources_->x11) return {};
  return sources_->x11->runningIdentifiers();
}

// Raw key events reach every X client that asks, so "trusted" means only that the display
// offers them. The answer is kept: it does not change while the display lives.
bool GtkPresenceProbes::isAccessibilityTrusted() {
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
  return std::make_unique<Use>(*this, [this, entry] { sleepWakeObservers_.erase(entry); });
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
