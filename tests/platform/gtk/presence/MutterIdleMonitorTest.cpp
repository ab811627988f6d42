#include "platform/gtk/presence/MutterIdleMonitor.h"

#include <gtest/gtest.h>

#include "platform/gtk/presence/PresenceTesting.h"

namespace tilewick {
namespace {

// Without GNOME's idle monitor the idle time is unknown, never made up.
TEST(MutterIdleMonitorTest, MissingServiceIsUnknown) {
  {
    MutterIdleMonitor mutter;
    spinMainLoop(500);
    EXPECT_FALSE(mutter.secondsSinceAnyInput());
  }
  spinMainLoop(100);
}

}  // namespace
}  // namespace tilewick
