#pragma once

#include "platform/Scheduler.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tilewick {

// A scheduler on a virtual clock: nothing runs until the test advances time.
class FakeScheduler : public Scheduler {
 public:
  void post(std::function<void()> task) override { postAfter(0, std::move(task)); }
  void postAfter(double seconds, std::function<void()> task) override;
  std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                 std::function<void()> tick) override;
  double now() const override { return now_; }
  bool isMainThread() const override { return true; }

  // Runs everything due up to now + seconds, in time order, moving the clock as it goes.
  void advance(double seconds);
  // Runs what is due now (posted work included).
  void runPending() { advance(0); }
  size_t pendingCount() const { return queue_.size(); }
  size_t activeTimerCount() const { return activeTimers_; }

 private:
  struct Entry {
    std::function<void()> task;
  };
  double now_ = 0;
  unsigned long long sequence_ = 0;
  std::multimap<std::pair<double, unsigned long long>, Entry> queue_;
  size_t activeTimers_ = 0;
  friend class FakeRepeatingTimer;
};

}  // namespace tilewick
