/*
 * Scheduler on a virtual clock. Tasks sit in a map keyed by due time and post sequence, so tasks
 * due at the same time run in posting order, and advance runs them one by one while moving the
 * clock. Repeating timers queue themselves through postAfter and count themselves in
 * activeTimers_.
 */
#include "fake/FakeScheduler.h"

namespace tilewick {

class FakeRepeatingTimer : public RepeatingTimer {
 public:
  FakeRepeatingTimer(FakeScheduler& scheduler, double interval, std::function<void()> tick)
      : scheduler_(scheduler), interval_(interval), tick_(std::move(tick)),
        alive_(std::make_shared<bool>(true)) {
    ++scheduler_.activeTimers_;
    schedule();
  }
  // A queued tick can outlive the timer, so clearing the shared flag makes it return without
  // touching the destroyed object.
  ~FakeRepeatingTimer() override {
    *alive_ = false;
    --scheduler_.activeTimers_;
  }

 private:
  void schedule() {
    scheduler_.postAfter(interval_, [this, alive = alive_] {
      if (!*alive) return;
      // The next tick is queued before this one runs, interval_ after the current virtual time.
      schedule();
      tick_();
    });
  }
  FakeScheduler& scheduler_;
  double interval_;
  std::function<void()> tick_;
  std::shared_ptr<bool> alive_;
};

void FakeScheduler::postAfter(double seconds, std::function<void()> task) {
  queue_.emplace(std::make_pair(now_ + seconds, sequence_++), Entry{std::move(task)});
}

std::unique_ptr<RepeatingTimer> FakeScheduler::startRepeating(double intervalSeconds,
                                                              std::function<void()> tick) {
  return std::make_unique<FakeRepeatingTimer>(*this, intervalSeconds, std::move(tick));
}

void FakeScheduler::advance(double seconds) {
  const double until = now_ + seconds;
  // The 1e-9 slack lets a task due exactly at until run despite rounding in summed intervals;
  // tasks posted during the loop also run if due by then.
  while (!queue_.empty() && queue_.begin()->first.first <= until + 1e-9) {
    auto node = queue_.extract(queue_.begin());
    // Tasks posted with a negative delay do not move the clock backward.
    if (node.key().first > now_) now_ = node.key().first;
    node.mapped().task();
  }
  // The clock lands on until even when nothing was due.
  now_ = until;
}

}  // namespace tilewick
