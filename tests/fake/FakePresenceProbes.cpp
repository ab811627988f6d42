/*
 * Test double for desktop presence readings. Idle times are derived from input timestamps on the
 * scheduler's virtual clock, unless a raw override or a desktop-wide reading set by the test takes
 * over. Watching, key-down monitoring and sleep/wake observing each hand back a Subscription whose
 * destructor runs a callback that undoes the registration, so the counts drop as subscriptions are
 * destroyed.
 */
#include "fake/FakePresenceProbes.h"

namespace tilewick {

class FakePresenceProbes::Subscription : public PresenceSubscription {
 public:
  explicit Subscription(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
  ~Subscription() override { onEnd_(); }

 private:
  std::function<void()> onEnd_;
};

std::unique_ptr<PresenceSubscription> FakePresenceProbes::startWatching() {
  // The post-increment tests the old count, so watchingBegan_ rises only on a zero-to-one change:
  // two overlapping subscriptions add one start, and a new one after both end adds another.
  if (watches_++ == 0) ++watchingBegan_;
  return std::make_unique<Subscription>([this] { --watches_; });
}

std::optional<double> FakePresenceProbes::secondsSinceLastInput(InputKind kind) {
  auto index = static_cast<size_t>(kind);
  // A raw override wins over the recorded timestamp, even after forgetInput.
  if (rawIdle[index]) return *rawIdle[index];
  if (!lastInput_[index]) return std::nullopt;
  return clock_.now() - *lastInput_[index];
}

std::optional<double> FakePresenceProbes::secondsSinceAnyInput() {
  if (anyInputSet_) {
    if (!lastAnyInput_) return std::nullopt;
    return clock_.now() - *lastAnyInput_;
  }
  std::optional<double> latest;
  // Without a desktop-wide reading, the freshest (largest) timestamp among the kinds is used and
  // forgotten kinds are skipped.
  for (const auto& input : lastInput_) {
    if (input && (!latest || *input > *latest)) latest = input;
  }
  if (!latest) return std::nullopt;
  return clock_.now() - *latest;
}

void FakePresenceProbes::forgetInput(InputKind kind) {
  lastInput_[static_cast<size_t>(kind)].reset();
}

void FakePresenceProbes::setAnyInputIdle(std::optional<double> seconds) {
  anyInputSet_ = true;
  if (seconds) {
    lastAnyInput_ = clock_.now() - *seconds;
  } else {
    lastAnyInput_.reset();
  }
}

std::unique_ptr<PresenceSubscription> FakePresenceProbes::addKeyDownMonitor(
    std::function<void()> onKeyDown) {
  if (refuseKeyMonitor) return nullptr;
  // List iterators stay valid while other entries come and go, so each subscription erases exactly
  // its own entry.
  auto entry = keyMonitors_.insert(keyMonitors_.end(), std::move(onKeyDown));
  return std::make_unique<Subscription>([this, entry] { keyMonitors_.erase(entry); });
}

std::unique_ptr<PresenceSubscription> FakePresenceProbes::observeDisplaySleepWake(
    std::function<void()> onSleep, std::function<void()> onWake) {
  auto entry = sleepWake_.insert(sleepWake_.end(), SleepWake{std::move(onSleep), std::move(onWake)});
  return std::make_unique<Subscription>([this, entry] { sleepWake_.erase(entry); });
}

void FakePresenceProbes::input(InputKind kind) {
  lastInput_[static_cast<size_t>(kind)] = clock_.now();
  // Once the desktop-wide reading is set, inputs refresh it too; before that it is derived from
  // the per-kind timestamps.
  if (anyInputSet_) lastAnyInput_ = clock_.now();
  if (kind != InputKind::Key) return;
  // Iterating a copy lets a monitor destroy subscriptions, its own included, without invalidating
  // the loop.
  auto monitors = keyMonitors_;
  for (auto& monitor : monitors) monitor();
}

void FakePresenceProbes::setIdle(InputKind kind, double seconds) {
  lastInput_[static_cast<size_t>(kind)] = clock_.now() - seconds;
}

void FakePresenceProbes::setAllIdle(double seconds) {
  for (auto kind : {InputKind::Key, InputKind::LeftClick, InputKind::Move, InputKind::Scroll}) {
    setIdle(kind, seconds);
  }
}

void FakePresenceProbes::displaysSleep() {
  // A copy for the same reason as in input: observers may unsubscribe while being notified.
  auto observers = sleepWake_;
  for (auto& observer : observers) observer.onSleep();
}

void FakePresenceProbes::displaysWake() {
  auto observers = sleepWake_;
  for (auto& observer : observers) observer.onWake();
}

}  // namespace tilewick
