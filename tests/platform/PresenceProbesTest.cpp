// Google Test first: Xlib defines None as a macro, which Google Test uses as a name.
#include <gtest/gtest.h>

#include "platform/gtk/PulseAudioProbe.h"
#include "platform/gtk/ScreenLockProbe.h"
#include "platform/gtk/X11PresenceWatcher.h"

#include <cstdlib>
#include <string>

namespace tilewick {
namespace {

void spinMainLoop(int milliseconds) {
  gint64 until = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

// A desktop without the facility answers "no" instead of failing.
TEST(PresenceProbesTest, MissingFacilitiesAnswerNo) {
  EXPECT_EQ(X11PresenceWatcher::open(":987", {}), nullptr);
  EXPECT_FALSE(X11PresenceWatcher::displayHasRawKeyEvents(":987"));

  const char* previous = std::getenv("PULSE_SERVER");
  std::string saved = previous ? previous : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/tilewick/native", 1);
  {
    PulseAudioProbe audio;
    ScreenLockProbe lock;
    spinMainLoop(300);
    EXPECT_FALSE(audio.anyCaptureRunning());
    EXPECT_FALSE(audio.defaultSinkRunning());
    EXPECT_FALSE(lock.locked());
  }
  if (previous) setenv("PULSE_SERVER", saved.c_str(), 1); else unsetenv("PULSE_SERVER");
  spinMainLoop(100);  // cancelled calls finish without touching the probes
}

TEST(PresenceProbesTest, WatchesTheSessionDisplay) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  auto watcher = X11PresenceWatcher::open(display, {});
  ASSERT_NE(watcher, nullptr);
  EXPECT_TRUE(watcher->hasRawKeyEvents());
  EXPECT_GE(watcher->secondsSince(InputKind::Key), 0.0);
  watcher->processPendingEvents();
}

}  // namespace
}  // namespace tilewick
