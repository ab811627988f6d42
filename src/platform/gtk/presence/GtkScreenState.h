#pragma once

#include "platform/ScreenState.h"

#include <functional>
#include <list>
#include <memory>

namespace tilewick {

class ScreenLockProbe;

// The lock and the displays of a Linux session: the lock from the session's screen savers and
// logind on D-Bus, display sleep from the MIT screen-saver extension's blanking notices on the
// toolkit's own X connection (none outside X11). Both are opened by the first observer and
// closed with the last one.
class GtkScreenState : public ScreenState {
 public:
  GtkScreenState();
  ~GtkScreenState() override;
  GtkScreenState(const GtkScreenState&) = delete;
  GtkScreenState& operator=(const GtkScreenState&) = delete;

  std::unique_ptr<PresenceSubscription> observe(std::function<void()> onChange) override;
  bool isScreenLocked() override;
  bool areDisplaysAsleep() override;

 private:
  class Observation;
  class BlankingNotices;

  void open();
  void close();
  void notify();
  void setDisplaysAsleep(bool asleep);

  std::list<std::function<void()>> observers_;
  std::unique_ptr<ScreenLockProbe> lock_;
  std::unique_ptr<BlankingNotices> blanking_;
  bool displaysAsleep_ = false;
};

}  // namespace tilewick
