// Google Test first: Xlib defines None as a macro, which Google Test uses as a name.
#include <gtest/gtest.h>

#include "platform/gtk/presence/GtkPresenceProbes.h"
#include "platform/gtk/support/X11Handles.h"

#include <X11/extensions/scrnsaver.h>
#include <glib.h>

#include <cstdlib>
#include <string>

namespace tilewick {
namespace {

// Displays that were blanked before anyone watched send no notice; an observer learns of them
// at once, and of their waking later.
TEST(GtkPresenceProbesTest, DisplaysAsleepBeforeWatchingAreReported) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  const char* session = std::getenv("XDG_SESSION_TYPE");
  if (session && std::string(session) == "wayland") GTEST_SKIP() << "a Wayland session";
  XDisplayPtr screenSaver(XOpenDisplay(display));
  ASSERT_TRUE(screenSaver);
  XForceScreenSaver(screenSaver.get(), ScreenSaverActive);
  XSync(screenSaver.get(), False);

  GtkPresenceProbes probes;
  int sleeps = 0;
  int wakes = 0;
  auto observer = probes.observeDisplaySleepWake([&] { ++sleeps; }, [&] { ++wakes; });
  EXPECT_EQ(sleeps, 1);

  XForceScreenSaver(screenSaver.get(), ScreenSaverReset);
  XSync(screenSaver.get(), False);
  gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (wakes == 0 && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(sleeps, 1);
}

}  // namespace
}  // namespace tilewick
