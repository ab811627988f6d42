#include "platform/gtk/presence/ScreenSaverIdleTime.h"

#include <gtest/gtest.h>

#include "platform/gtk/presence/PresenceTesting.h"

namespace tilewick {
namespace {

// Without the screen saver service the idle time is unknown, never made up.
TEST(ScreenSaverIdleTimeTest, MissingServiceIsUnknown) {
  {
    ScreenSaverIdleTime screenSaver([] { return true; });
    spinMainLoop(500);
    EXPECT_FALSE(screenSaver.secondsSinceAnyInput());
  }
  spinMainLoop(100);
}

}  // namespace
}  // namespace tilewick
