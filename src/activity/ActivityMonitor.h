#pragma once

#include "activity/NativeActivitySnapshot.h"
#include "base/Lifetime.h"
#include "platform/PresenceProbes.h"
#include "platform/Scheduler.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace tilewick {

// The frontmost application as the page sees it: a short display name and a category.
struct AppClassification {
  std::string appName;
  std::string appCategory;
  bool operator==(const AppClassification&) const = default;
};

// Samples the local presence signals four times a second, decides the user's activity state
// and hands out snapshots: at once when the state changes, once a second in any case, and
// twice a second while keystrokes wait to be reported.
class ActivityMonitor {
 public:
  ActivityMonitor(Scheduler& scheduler, PresenceProbes& probes);
  ActivityMonitor(const ActivityMonitor&) = delete;
  ActivityMonitor& operator=(const ActivityMonitor&) = delete;
  ~ActivityMonitor();

  // Receives every snapshot handed out, synchronously within the tick.
  std::function<void(const NativeActivitySnapshot&)> onSnapshot;
  // How long a user without input in a reading-type application still counts as reading.
  double readingGraceSec = 600.0;
  // Idle time from which the user counts as away rather than idle.
  double afkThresholdSec = 900.0;

  // Begins sampling; while running it restarts (there is never a second timer or monitor).
  void start();
  // Ends sampling; harmless when stopped. Counters and the last state are kept for a restart.
  void stop();
  bool isRunning() const { return pollTimer_ != nullptr; }

  // Identifier sets by category: exact, case-sensitive membership.
  static const std::unordered_set<std::string>& meetingBundles();
  static const std::unordered_set<std::string>& docBundles();
  static const std::unordered_set<std::string>& browserBundles();
  static const std::unordered_set<std::string>& imBundles();
  static const std::unordered_set<std::string>& devBundles();

  // The name (at most 16 user-perceived characters) and category of an application.
  static AppClassification classifyApplication(const std::optional<FrontmostApplication>& app);
  AppClassification classifyFrontmostApp() const;

  bool querySessionScreenLocked() const;
  bool isAnyInputDeviceRunning() const;
  bool isDefaultOutputDeviceRunning() const;
  bool isAnyMeetingAppRunning() const;

  static constexpr double kPollInterval = 0.25;
  static constexpr std::size_t kAppNameLength = 16;

 private:
  // Stops the timer and the event sources but keeps watching the desktop.
  void stopSampling();
  void recordKeystrokeTick();
  void handleScreenSleep();
  void handleScreenWake();
  void pollTick();

  Scheduler& scheduler_;
  PresenceProbes& probes_;
  std::unique_ptr<PresenceSubscription> watch_;
  std::unique_ptr<RepeatingTimer> pollTimer_;
  std::unique_ptr<PresenceSubscription> globalKeyMonitor_;
  std::unique_ptr<PresenceSubscription> sleepWakeObserver_;
  bool displayAsleep_ = false;
  std::optional<double> screenLockedSince_;
  // The desktop's any-input idle at the first reading after start, and when it was read: the
  // age of the pointer for as long as the pointer itself has not been seen.
  struct IdleReading {
    double idle = 0;
    double readAt = 0;
  };
  std::optional<IdleReading> idleWhenWatchingBegan_;
  double prevKeyIdle_ = 999.0;
  // Monotonic seconds of each keystroke of the last minute, oldest first.
  std::deque<double> recentKeyTimestamps_;
  std::int64_t pendingDeltaKeys_ = 0;
  std::int64_t tickCounter_ = 0;
  std::string lastPushedState_;
  bool trustedCounterActive_ = false;
  Lifetime lifetime_;
};

}  // namespace tilewick
