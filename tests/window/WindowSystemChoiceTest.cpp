/*
 * Tests chooseWindowSystem against a table of output layouts, each built with the small helpers
 * below and paired with the expected WindowSystemPreference. The cases cover outputs with and
 * without a logical size and a screen size (via withX11Screen), and a first fact set to true,
 * which always expects AsUserChose.
 */
#include "window/WindowSystemChoice.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tilewick {
namespace {

// Puts quarterTurned third to follow OutputPixels' aggregate order, but takes it last so it can
// default to false; logicalX keeps its default unless outputAt sets it.
OutputPixels output(int modeWidth, int modeHeight, int scale, std::optional<int> logicalWidth,
                    std::optional<int> logicalHeight, bool quarterTurned = false) {
  return {modeWidth, modeHeight, quarterTurned, scale, logicalWidth, logicalHeight};
}

// Takes the OutputPixels by value, so the caller's temporary from output() is changed and
// returned, not shared.
OutputPixels outputAt(int logicalX, OutputPixels pixels) {
  pixels.logicalX = logicalX;
  return pixels;
}

// Only this helper supplies a ScreenSize; the plain brace cases give just the flag and the
// outputs.
WindowSystemFacts withX11Screen(std::vector<OutputPixels> outputs, ScreenSize screen) {
  return {false, std::move(outputs), screen};
}

// The outputs are as headless mutter 43 and 48, KWin 5.27 and 6.3 and sway describe them.
TEST(WindowSystemChoiceTest, NativeWaylandOnlyWhereTheCompositorWouldStretchX11Windows) {
  using enum WindowSystemPreference;
  // `what` names the case and is streamed into the failure message, so one failing row can be
  // found without stopping the others.
  struct Case {
    const char* what;
    WindowSystemFacts facts;
    WindowSystemPreference expected;
  };
  // In the two-output rows the scaled output sits at logicalX 1920. A screen of 7680x2160 is both
  // outputs at scale 2 (1920·2 + 1920·2 wide), which expects X11First; 3840x1080 is their logical
  // widths added, which expects WaylandFirst.
  const Case cases[] = {
      {"X11 session: no Wayland outputs", {false, {}}, X11First},
      {"scale 1", {false, {output(1920, 1080, 1, 1920, 1080)}}, X11First},
      {"mutter's integer 200 %: logical pixels are device pixels",
       {false, {output(1920, 1080, 2, 1920, 1080)}}, X11First},
      {"mutter's framebuffer scaling at 200 %", {false, {output(1920, 1080, 2, 960, 540)}},
       WaylandFirst},
      {"mutter's framebuffer scaling at 150 %", {false, {output(1920, 1080, 2, 1280, 720)}},
       WaylandFirst},
      {"KWin at 200 %", {false, {output(3840, 2160, 2, 1920, 1080)}}, WaylandFirst},
      {"KWin at 150 %", {false, {output(2880, 1620, 2, 1920, 1080)}}, WaylandFirst},
      {"portrait at scale 1", {false, {output(1920, 1080, 1, 1080, 1920, true)}}, X11First},
      {"portrait at 200 %", {false, {output(1920, 1080, 2, 540, 960, true)}}, WaylandFirst},
      {"one scaled output of two",
       {false, {output(1920, 1080, 1, 1920, 1080), output(3840, 2160, 2, 1920, 1080)}},
       WaylandFirst},
      {"no logical size at scale 1", {false, {output(1920, 1080, 1, {}, {})}}, X11First},
      {"no logical size at scale 2", {false, {output(3840, 2160, 2, {}, {})}}, WaylandFirst},
      {"no current mode yet, scale 1", {false, {output(0, 0, 1, 1920, 1080)}}, X11First},
      {"the user's backend wins", {true, {output(3840, 2160, 2, 1920, 1080)}}, AsUserChose},
      {"the user's backend wins at scale 1", {true, {output(1920, 1080, 1, 1920, 1080)}},
       AsUserChose},
      // XWayland's screen tells whether the compositor stretches X11 windows.
      {"KWin 5.27 at 200 %: XWayland in logical pixels",
       withX11Screen({output(3840, 2160, 2, 1920, 1080)}, {1920, 1080}), WaylandFirst},
      {"KWin 6 at 200 %: X11 applications scale themselves",
       withX11Screen({output(3840, 2160, 2, 1920, 1080)}, {3840, 2160}), X11First},
      {"mutter 48 at 150 % without xwayland-native-scaling",
       withX11Screen({output(1920, 1080, 2, 1280, 720)}, {1280, 720}), WaylandFirst},
      {"mutter 48 at 150 % with xwayland-native-scaling",
       withX11Screen({output(1920, 1080, 2, 1280, 720)}, {1920, 1080}), X11First},
      {"portrait at 200 %, X11 in device pixels",
       withX11Screen({output(1920, 1080, 2, 540, 960, true)}, {1080, 1920}), X11First},
      {"two outputs, X11 at the larger scale",
       withX11Screen({output(1920, 1080, 1, 1920, 1080),
                      outputAt(1920, output(3840, 2160, 2, 1920, 1080))}, {7680, 2160}),
       X11First},
      {"two outputs, X11 in logical pixels",
       withX11Screen({output(1920, 1080, 1, 1920, 1080),
                      outputAt(1920, output(3840, 2160, 2, 1920, 1080))}, {3840, 1080}),
       WaylandFirst},
      {"a scaled output without a logical size cannot be measured",
       withX11Screen({output(3840, 2160, 2, {}, {})}, {3840, 2160}), WaylandFirst},
  };
  // EXPECT_EQ, unlike ASSERT_EQ, keeps looping after a mismatch, so every failing case is reported
  // in one run.
  for (const Case& c : cases) {
    EXPECT_EQ(chooseWindowSystem(c.facts), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tilewick
