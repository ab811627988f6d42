#pragma once

#include <time.h>

namespace tilewick {

// Seconds on the boot-time clock: monotonic, and unlike the monotonic clock it keeps counting
// while the machine is suspended, so idle and lock durations include the time asleep.
inline double bootClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace tilewick
