#pragma once

#include <functional>
#include <memory>

namespace tilewick {

// A repeating timer; it stops when this handle is destroyed.
class RepeatingTimer {
 public:
  virtual ~RepeatingTimer() = default;
};

// Deferred work on the main loop. Everything in the client runs on that one thread.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void post(std::function<void()> task) = 0;
  virtual void postAfter(double seconds, std::function<void()> task) = 0;
  [[nodiscard]] virtual std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                                       std::function<void()> tick) = 0;
  // Seconds on a monotonic clock that keeps counting while the machine sleeps.
  virtual double now() const = 0;
  virtual bool isMainThread() const = 0;
};

}  // namespace tilewick
