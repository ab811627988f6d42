#pragma once

#include "platform/Scheduler.h"

#include <glib.h>

namespace tilewick {

// Deferred work on the GLib main loop of the thread that created it.
class GtkScheduler : public Scheduler {
 public:
  GtkScheduler();
  void post(std::function<void()> task) override;
  void postAfter(double seconds, std::function<void()> task) override;
  std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                 std::function<void()> tick) override;
  double now() const override;
  bool isMainThread() const override;

 private:
  GThread* mainThread_;
};

}  // namespace tilewick
