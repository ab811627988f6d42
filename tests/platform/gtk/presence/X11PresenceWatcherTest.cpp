// Google Test first: Xlib defines None as a macro, which Google Test uses as a name.
#include <gtest/gtest.h>

#include "platform/gtk/presence/X11PresenceWatcher.h"
#include "platform/gtk/presence/PresenceTesting.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/XInput.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace tilewick {
namespace {

// A desktop without the display answers "no" instead of failing.
TEST(X11PresenceWatcherTest, MissingDisplayAnswersNo) {
  EXPECT_EQ(X11PresenceWatcher::open(":987", {}), nullptr);
  EXPECT_FALSE(X11PresenceWatcher::displayHasRawKeyEvents(":987"));
}

TEST(X11PresenceWatcherTest, WatchesTheSessionDisplay) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  auto watcher = X11PresenceWatcher::open(display, {});
  ASSERT_NE(watcher, nullptr);
  EXPECT_TRUE(watcher->hasRawKeyEvents());
  EXPECT_GE(watcher->secondsSinceAnyInput(), 0.0);
  watcher->processPendingEvents();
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

// Typing into a window of this process is typing all the same for the idle clock, but no key
// press elsewhere.
TEST_F(X11InputTest, KeysIntoTheOwnWindowAreNotForeign) {
  if (!hasWindowManager(input.get())) GTEST_SKIP() << "no window manager";
  Window own = mapTestWindow(input.get(), "TilewickOwnWindowTest", true);
  activateWindow(input.get(), own);
  bool ownInFront = waitFor([&] { return watcher->windows().frontmostIsOwn(); });
  if (ownInFront) {
    tap(XK_e);
    ownInFront = waitFor([&] { return watcher->secondsSince(InputKind::Key).has_value(); });
  }
  XDestroyWindow(input.get(), own);
  XSync(input.get(), False);
  ASSERT_TRUE(ownInFront);
  EXPECT_EQ(keyPresses, 0);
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
