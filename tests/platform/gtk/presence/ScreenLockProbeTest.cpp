#include "platform/gtk/presence/ScreenLockProbe.h"

#include <gtest/gtest.h>

#include "platform/gtk/presence/PresenceTesting.h"

namespace tilewick {
namespace {

// A session bus without a screen saver service answers "unlocked" instead of failing.
TEST(ScreenLockProbeTest, MissingServicesAnswerUnlocked) {
  {
    ScreenLockProbe lock;
    spinMainLoop(300);
    EXPECT_FALSE(lock.locked());
  }
  spinMainLoop(100);  // cancelled calls finish without touching the probe
}

}  // namespace
}  // namespace tilewick
