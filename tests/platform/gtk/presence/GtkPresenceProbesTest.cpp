// Google Test first: Xlib defines None as a macro, which Google Test uses as a name.
#include <gtest/gtest.h>

#include "platform/gtk/presence/GtkPresenceProbes.h"
#include "platform/gtk/presence/MutterIdleMonitor.h"
#include "platform/gtk/presence/PulseAudioProbe.h"
#include "platform/gtk/presence/ScreenLockProbe.h"
#include "platform/gtk/presence/ScreenSaverIdleTime.h"
#include "platform/gtk/presence/WaylandPresenceWatcher.h"
#include "platform/gtk/presence/X11PresenceWatcher.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/XInput.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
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

// A Wayland session whose compositor offers none of the idle sources: the idle time is
// unknown, never made up.
TEST(PresenceProbesTest, MissingCompositorSourcesAreUnknown) {
  const char* previous = std::getenv("WAYLAND_DISPLAY");
  std::string saved = previous ? previous : "";
  setenv("WAYLAND_DISPLAY", "/nonexistent/tilewick/wayland-0", 1);
  EXPECT_EQ(WaylandPresenceWatcher::open(), nullptr);
  if (previous) setenv("WAYLAND_DISPLAY", saved.c_str(), 1); else unsetenv("WAYLAND_DISPLAY");
  {
    MutterIdleMonitor mutter;
    ScreenSaverIdleTime screenSaver([] { return true; });
    spinMainLoop(500);
    EXPECT_FALSE(mutter.secondsSinceAnyInput());
    EXPECT_FALSE(screenSaver.secondsSinceAnyInput());
  }
  spinMainLoop(100);
}

TEST(PresenceProbesTest, WatchesTheSessionDisplay) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  auto watcher = X11PresenceWatcher::open(display, {});
  ASSERT_NE(watcher, nullptr);
  EXPECT_TRUE(watcher->hasRawKeyEvents());
  EXPECT_GE(watcher->secondsSinceAnyInput(), 0.0);
  watcher->processPendingEvents();
}

// Displays that were blanked before anyone watched send no notice; an observer learns of them
// at once, and of their waking later.
TEST(PresenceProbesTest, DisplaysAsleepBeforeWatchingAreReported) {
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

// Input made through the XTEST extension on a connection of the test's own, seen by a watcher
// of the session display.
class X11InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    input.reset(XOpenDisplay(display));
    ASSERT_TRUE(input);
    X11PresenceWatcher::Events events;
    events.onForeignKeyPress = [this] { ++keyPresses; };
    watcher = X11PresenceWatcher::open(display, std::move(events));
    ASSERT_NE(watcher, nullptr);
  }

  bool waitFor(const std::function<bool()>& condition) {
    gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!condition()) {
      if (g_get_monotonic_time() > until) return false;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }

  void tap(KeySym symbol) {
    KeyCode code = XKeysymToKeycode(input.get(), symbol);
    XTestFakeKeyEvent(input.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(input.get(), code, False, CurrentTime);
    XSync(input.get(), False);
  }

  void click(unsigned int button) {
    XTestFakeButtonEvent(input.get(), button, True, CurrentTime);
    XTestFakeButtonEvent(input.get(), button, False, CurrentTime);
    XSync(input.get(), False);
  }

  XDisplayPtr input;
  std::unique_ptr<X11PresenceWatcher> watcher;
  int keyPresses = 0;
};

TEST_F(X11InputTest, KindsNotSeenClaimNoActivity) {
  EXPECT_FALSE(watcher->secondsSince(InputKind::Key));
  EXPECT_FALSE(watcher->secondsSince(InputKind::Scroll));
  EXPECT_GE(watcher->secondsSinceAnyInput(), 0.0);
}

TEST_F(X11InputTest, ModifiersAloneAreNoKeyPresses) {
  tap(XK_Shift_L);
  tap(XK_Control_L);
  tap(XK_Alt_L);
  tap(XK_a);  // arrives after the modifiers on the same connection
  ASSERT_TRUE(waitFor([&] { return keyPresses > 0; }));
  EXPECT_EQ(keyPresses, 1);
  ASSERT_TRUE(watcher->secondsSince(InputKind::Key));
  EXPECT_LT(*watcher->secondsSince(InputKind::Key), 10.0);
}

TEST_F(X11InputTest, KeysIntoAnotherClientsGrabAreNotCounted) {
  XDisplayPtr locker(XOpenDisplay(std::getenv("DISPLAY")));
  ASSERT_TRUE(locker);
  ASSERT_EQ(XGrabKeyboard(locker.get(), DefaultRootWindow(locker.get()), False, GrabModeAsync,
                          GrabModeAsync, CurrentTime),
            GrabSuccess);
  XSync(locker.get(), False);
  tap(XK_b);
  tap(XK_c);
  // The user is there all the same.
  ASSERT_TRUE(waitFor([&] { return watcher->secondsSinceAnyInput() < 5.0; }));
  XUngrabKeyboard(locker.get(), CurrentTime);
  XSync(locker.get(), False);
  tap(XK_d);
  ASSERT_TRUE(waitFor([&] { return keyPresses > 0; }));
  EXPECT_EQ(keyPresses, 1);
}

// Left-handed: the physical right button is the primary one, as `xinput set-button-map`
// sets it for one device (here the XTEST pointer that the test clicks with).
TEST_F(X11InputTest, PrimaryButtonFollowsTheButtonMap) {
  int count = 0;
  XIDeviceInfoPtr devices(XIQueryDevice(input.get(), XIAllDevices, &count));
  ASSERT_TRUE(devices);
  int pointerId = -1;
  for (int i = 0; i < count; ++i) {
    if (std::string(devices.get()[i].name) == "Virtual core XTEST pointer") {
      pointerId = devices.get()[i].deviceid;
    }
  }
  ASSERT_GE(pointerId, 0);
  XDevice* pointer = XOpenDevice(input.get(), static_cast<XID>(pointerId));
  ASSERT_NE(pointer, nullptr);
  unsigned char map[256];
  int buttons = XGetDeviceButtonMapping(input.get(), pointer, map, 256);
  ASSERT_GE(buttons, 4);
  std::string original(reinterpret_cast<char*>(map), static_cast<size_t>(buttons));
  std::swap(map[0], map[2]);
  ASSERT_EQ(XSetDeviceButtonMapping(input.get(), pointer, map, buttons), MappingSuccess);
  XSync(input.get(), False);

  click(1);
  click(4);  // a wheel step, on the same connection after the click
  bool scrolled = waitFor([&] { return watcher->secondsSince(InputKind::Scroll).has_value(); });
  bool leftAfterPhysicalLeft = watcher->secondsSince(InputKind::LeftClick).has_value();
  click(3);
  bool leftAfterPhysicalRight =
      waitFor([&] { return watcher->secondsSince(InputKind::LeftClick).has_value(); });

  XSetDeviceButtonMapping(input.get(), pointer,
                          reinterpret_cast<unsigned char*>(original.data()), buttons);
  XCloseDevice(input.get(), pointer);
  XSync(input.get(), False);
  ASSERT_TRUE(scrolled);
  EXPECT_FALSE(leftAfterPhysicalLeft);
  EXPECT_TRUE(leftAfterPhysicalRight);
}

}  // namespace
}  // namespace tilewick
