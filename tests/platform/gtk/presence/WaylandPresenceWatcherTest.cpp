#include "platform/gtk/presence/WaylandPresenceWatcher.h"

#include <gtest/gtest.h>

#include "platform/gtk/presence/PresenceTesting.h"

namespace tilewick {
namespace {

// Without a compositor to connect to there is no watcher, so none of its answers is made up.
TEST(WaylandPresenceWatcherTest, MissingCompositorOpensNothing) {
  ScopedEnvironmentVariable display("WAYLAND_DISPLAY", "/nonexistent/tilewick/wayland-0");
  EXPECT_EQ(WaylandPresenceWatcher::open(), nullptr);
}

}  // namespace
}  // namespace tilewick
