/*
 * Runs the client's deferred work on GLib's default main context. Each std::function is boxed in a
 * CallbackBox, passed as the source's user data and freed through Task::destroy when GLib drops
 * the source. One-shot work returns G_SOURCE_REMOVE after a single run, while a repeating timer
 * returns G_SOURCE_CONTINUE, so it runs until its source, held in the timer's SourceHandle, is
 * removed.
 */
#include "platform/gtk/system/GtkScheduler.h"

#include "platform/gtk/support/BootClock.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <cmath>

namespace tilewick {
namespace {

using Task = CallbackBox<void()>;

gboolean runOnce(gpointer data) {
  Task::from(data).function();
  return G_SOURCE_REMOVE;
}

gboolean runRepeating(gpointer data) {
  Task::from(data).function();
  return G_SOURCE_CONTINUE;
}

class GtkRepeatingTimer : public RepeatingTimer {
 public:
  // The interval is rounded to whole milliseconds, so 0.016 s becomes a 16 ms timeout.
  GtkRepeatingTimer(double interval, std::function<void()> tick)
      : source_(g_timeout_add_full(G_PRIORITY_DEFAULT,
                                   static_cast<guint>(std::lround(interval * 1000)), runRepeating,
                                   Task::make(std::move(tick)), Task::destroy)) {}

 private:
  SourceHandle source_;
};

}  // namespace

// isMainThread answers true only on the thread that constructed the scheduler.
GtkScheduler::GtkScheduler() : mainThread_(g_thread_self()) {}

void GtkScheduler::post(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, Task::make(std::move(task)), Task::destroy);
}

void GtkScheduler::postAfter(double seconds, std::function<void()> task) {
  // Negative delays are clamped to zero and seconds are rounded to the nearest millisecond: −2 and
  // 0.0004 both give 0 ms, and 1.5 gives 1500 ms.
  guint milliseconds = static_cast<guint>(std::lround(std::max(seconds, 0.0) * 1000));
  g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, runOnce, Task::make(std::move(task)),
                     Task::destroy);
}

std::unique_ptr<RepeatingTimer> GtkScheduler::startRepeating(double intervalSeconds,
                                                             std::function<void()> tick) {
  return std::make_unique<GtkRepeatingTimer>(intervalSeconds, std::move(tick));
}

double GtkScheduler::now() const { return bootClockSeconds(); }

bool GtkScheduler::isMainThread() const { return g_thread_self() == mainThread_; }

}  // namespace tilewick
