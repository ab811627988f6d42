// Google Test first: Xlib defines None as a macro, which Google Test uses as a name.
#include <gtest/gtest.h>

#include "platform/gtk/MainLoopTesting.h"
#include "platform/gtk/presence/PresenceTesting.h"
#include "platform/gtk/presence/X11PresenceWatcher.h"
#include "platform/gtk/presence/X11WindowList.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace tilewick {
namespace {

// The window list of a watcher of the session display, against the session's window manager,
// with windows of the test's own connection.
class X11WindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    client.reset(XOpenDisplay(display));
    ASSERT_TRUE(client);
    if (!hasWindowManager(client.get())) GTEST_SKIP() << "no window manager";
    watcher = X11PresenceWatcher::open(display, {});
    ASSERT_NE(watcher, nullptr);
  }

  const X11WindowList& windows() const { return watcher->windows(); }

  bool running(const std::string& identifier) const {
    auto identifiers = windows().runningIdentifiers();
    return std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end();
  }

  bool inFront(const std::string& identifier) const {
    auto frontmost = windows().frontmost();
    return frontmost && frontmost->identifier == identifier;
  }

  // Whether the window manager has made the window the active one, as the test's connection
  // reads it.
  bool isActive(Window window) const {
    Atom active = XInternAtom(client.get(), "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(client.get(), DefaultRootWindow(client.get()), active, 0, 1, False,
                       XA_WINDOW, &type, &format, &count, &remaining, &data);
    XMemoryPtr<unsigned char> owned(data);
    return owned && format == 32 && count == 1 &&
           reinterpret_cast<const unsigned long*>(owned.get())[0] == window;
  }

  XDisplayPtr client;
  std::unique_ptr<X11PresenceWatcher> watcher;
};

TEST_F(X11WindowListTest, FollowsTheClientListAndTheActiveWindow) {
  Window window = mapTestWindow(client.get(), "TilewickListed");
  activateWindow(client.get(), window);
  EXPECT_TRUE(runUntil([&] { return running("TilewickListed"); }, 10000));
  EXPECT_TRUE(runUntil([&] { return inFront("TilewickListed"); }, 10000));
  ASSERT_TRUE(windows().frontmost());
  // No desktop entry names it: the class stands for the name.
  EXPECT_EQ(windows().frontmost()->name, "TilewickListed");
  EXPECT_FALSE(windows().frontmostIsOwn());

  XDestroyWindow(client.get(), window);
  XSync(client.get(), False);
  // The active window is the window manager's to change (openbox keeps naming a destroyed one
  // while nothing else takes the focus); the client list drops it.
  EXPECT_TRUE(runUntil([&] { return !running("TilewickListed"); }, 10000));
}

// A window may take its class only after it was mapped and focused; both lists learn it then.
TEST_F(X11WindowListTest, ClassGivenAfterActivationIsSeen) {
  Window window = mapTestWindow(client.get(), nullptr);
  activateWindow(client.get(), window);
  bool activated = runUntil([&] { return isActive(window); }, 10000) &&
                   runUntil([&] { return inFront(""); }, 10000);
  std::string name = "TilewickLate";
  std::string className = "TilewickLate";
  XClassHint hint{name.data(), className.data()};
  XSetClassHint(client.get(), window, &hint);
  XSync(client.get(), False);
  bool seen = activated && runUntil([&] { return inFront("TilewickLate"); }, 10000);
  bool listed = seen && running("TilewickLate");

  XDestroyWindow(client.get(), window);
  XSync(client.get(), False);
  ASSERT_TRUE(activated);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace tilewick
