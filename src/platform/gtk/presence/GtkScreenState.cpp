#include "platform/gtk/presence/GtkScreenState.h"

#include "platform/gtk/presence/ScreenLockProbe.h"
#include "platform/gtk/support/X11Handles.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace tilewick {

class GtkScreenState::Observation : public PresenceSubscription {
 public:
  Observation(GtkScreenState& state, std::list<std::function<void()>>::iterator entry)
      : state_(state), entry_(entry) {}
  ~Observation() override {
    state_.observers_.erase(entry_);
    if (state_.observers_.empty()) state_.close();
  }

 private:
  GtkScreenState& state_;
  std::list<std::function<void()>>::iterator entry_;
};

// The screen saver's blanking on and off, as the X server announces it to the toolkit's
// connection. The selection is the extension's own, so the toolkit's event masks stay as they
// are.
class GtkScreenState::BlankingNotices {
 public:
  static std::unique_ptr<BlankingNotices> open(GtkScreenState& owner) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(xdisplay, &eventBase, &errorBase)) return nullptr;
    return std::unique_ptr<BlankingNotices>(new BlankingNotices(owner, xdisplay, eventBase));
  }
  ~BlankingNotices() {
    gdk_window_remove_filter(nullptr, filter, this);
    XScreenSaverSelectInput(xdisplay_, root_, 0);
  }
  BlankingNotices(const BlankingNotices&) = delete;
  BlankingNotices& operator=(const BlankingNotices&) = delete;

  // Whether the screen saver is blanking now (one round trip, when watching begins).
  bool blanking() const {
    XMemoryPtr<XScreenSaverInfo> info(XScreenSaverAllocInfo());
    return info && XScreenSaverQueryInfo(xdisplay_, root_, info.get()) &&
           info->state == ScreenSaverOn;
  }

 private:
  BlankingNotices(GtkScreenState& owner, Display* xdisplay, int eventBase)
      : owner_(owner), xdisplay_(xdisplay), root_(DefaultRootWindow(xdisplay)),
        eventBase_(eventBase) {
    gdk_window_add_filter(nullptr, filter, this);
    XScreenSaverSelectInput(xdisplay_, root_, ScreenSaverNotifyMask);
  }

  static GdkFilterReturn filter(GdkXEvent* raw, GdkEvent*, gpointer self) {
    auto& notices = *static_cast<BlankingNotices*>(self);
    const auto* event = static_cast<XEvent*>(raw);
    if (event->type != notices.eventBase_ + ScreenSaverNotify) return GDK_FILTER_CONTINUE;
    const auto* notify = reinterpret_cast<const XScreenSaverNotifyEvent*>(event);
    if (notify->state == ScreenSaverOn) notices.owner_.setDisplaysAsleep(true);
    if (notify->state == ScreenSaverOff) notices.owner_.setDisplaysAsleep(false);
    return GDK_FILTER_CONTINUE;
  }

  GtkScreenState& owner_;
  Display* xdisplay_;
  ::Window root_;
  int eventBase_;
};

GtkScreenState::GtkScreenState() = default;

GtkScreenState::~GtkScreenState() = default;

std::unique_ptr<PresenceSubscription> GtkScreenState::observe(std::function<void()> onChange) {
  auto entry = observers_.insert(observers_.end(), std::move(onChange));
  if (observers_.size() == 1) open();
  return std::make_unique<Observation>(*this, entry);
}

void GtkScreenState::open() {
  lock_ = std::make_unique<ScreenLockProbe>();
  lock_->setOnChange([this] { notify(); });
  blanking_ = BlankingNotices::open(*this);
  displaysAsleep_ = blanking_ && blanking_->blanking();
}

void GtkScreenState::close() {
  lock_.reset();
  blanking_.reset();
  displaysAsleep_ = false;
}

bool GtkScreenState::isScreenLocked() { return lock_ && lock_->locked(); }

bool GtkScreenState::areDisplaysAsleep() { return displaysAsleep_; }

void GtkScreenState::setDisplaysAsleep(bool asleep) {
  displaysAsleep_ = asleep;
  notify();
}

// Observers may end their own observation, so the walk runs over a copy.
void GtkScreenState::notify() {
  auto observers = observers_;
  for (auto& observer : observers) observer();
}

}  // namespace tilewick
