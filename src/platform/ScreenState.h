#pragma once

#include "platform/PresenceProbes.h"

#include <functional>
#include <memory>

namespace tilewick {

// Whether anyone can see the session's screen: not while it is locked or its displays sleep.
// It is followed apart from the activity monitor, which the user may switch off. Main thread
// only.
class ScreenState {
 public:
  virtual ~ScreenState() = default;

  // The port follows the lock and the displays while the handle exists and calls onChange
  // whenever either answer below may have changed; without a handle both answer "no".
  virtual std::unique_ptr<PresenceSubscription> observe(std::function<void()> onChange) = 0;
  virtual bool isScreenLocked() = 0;
  virtual bool areDisplaysAsleep() = 0;
};

}  // namespace tilewick
