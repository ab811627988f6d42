#pragma once

#include "platform/PresenceProbes.h"
#include "platform/Scheduler.h"

#include <array>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// Presence signals set by the test. Idle clocks run on the scheduler's clock: a test records
// when an input happened and the readings grow as virtual time passes.
class FakePresenceProbes : public PresenceProbes {
 public:
  explicit FakePresenceProbes(const Scheduler& clock) : clock_(clock) {}

  std::unique_ptr<PresenceSubscription> startWatching() override;
  std::optional<double> secondsSinceLastInput(InputKind kind) override;
  std::optional<double> secondsSinceAnyInput() override;
  bool isScreenLocked() override { return screenLocked; }
  bool isAnyInputDeviceRunning() override { return microphoneRunning; }
  bool isDefaultOutputDeviceRunning() override { return outputRunning; }
  std::optional<FrontmostApplication> frontmostApplication() override { return frontmost; }
  std::vector<std::string> runningApplicationIdentifiers() override { return running; }
  bool isAccessibilityTrusted() override { return trusted; }
  std::unique_ptr<PresenceSubscription> addKeyDownMonitor(std::function<void()> onKeyDown) override;
  std::unique_ptr<PresenceSubscription> observeDisplaySleepWake(std::function<void()> onSleep,
                                                                std::function<void()> onWake) override;

  // An input of that kind happens now (key presses also reach the key-down monitors).
  void input(InputKind kind);
  void pressKey() { input(InputKind::Key); }
  // Sets a reading directly: the last input of that kind was `seconds` ago.
  void setIdle(InputKind kind, double seconds);
  // Every idle clock reads `seconds` now.
  void setAllIdle(double seconds);
  // No input of that kind has been seen since watching began.
  void forgetInput(InputKind kind);
  // The desktop's own idle time reads `seconds` now (by default it is the freshest of the
  // four kinds, or nothing when none was seen); `std::nullopt` makes it unknown.
  void setAnyInputIdle(std::optional<double> seconds);
  void displaysSleep();
  void displaysWake();

  size_t watchCount() const { return watches_; }
  // How often the port went from not watching the desktop to watching it.
  size_t watchingBeganCount() const { return watchingBegan_; }
  size_t keyMonitorCount() const { return keyMonitors_.size(); }
  size_t sleepWakeObserverCount() const { return sleepWake_.size(); }

  bool screenLocked = false;
  bool microphoneRunning = false;
  bool outputRunning = false;
  std::optional<FrontmostApplication> frontmost;
  std::vector<std::string> running;
  bool trusted = false;
  // The desktop refuses the key-down monitor even though trusted.
  bool refuseKeyMonitor = false;
  // Overrides a reading with a raw value (NaN, negative) that no clock could give.
  std::array<std::optional<double>, 4> rawIdle;

 private:
  class Subscription;
  struct SleepWake {
    std::function<void()> onSleep;
    std::function<void()> onWake;
  };

  const Scheduler& clock_;
  // Never any input: as if the last one was long before the test began.
  std::array<std::optional<double>, 4> lastInput_{-1e7, -1e7, -1e7, -1e7};
  bool anyInputSet_ = false;
  std::optional<double> lastAnyInput_;
  size_t watches_ = 0;
  size_t watchingBegan_ = 0;
  std::list<std::function<void()>> keyMonitors_;
  std::list<SleepWake> sleepWake_;
};

}  // namespace tilewick
