#include "platform/gtk/shell/GtkWindowPort.h"
#include "platform/gtk/system/GdkDisplays.h"
#include "platform/gtk/TestApplication.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <ostream>

namespace tilewick {

inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << '(' << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ')';
}

namespace {

// The window port against the session's real window manager: a frame asked for is the frame
// read back, right away and once the window manager has placed the window, with and without
// decorations, and it is the whole window the user sees, decorations included. Needs the X
// session that scripts/test starts.
class GtkWindowPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GtkApplication* application = sharedTestApplication();
    if (!application) GTEST_SKIP() << "needs an X display with a window manager and a session bus";
    window_ = std::make_unique<GtkWindowPort>(application);
    window_->setMinimumSize(200, 150);
  }

  // Runs the main loop until the window has carried out every frame change asked for.
  bool settle() {
    bool settled = false;
    window_->whenFrameSettled([&] { settled = true; });
    const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!settled && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    return settled;
  }

  // Gives the window manager a moment to answer what the window asked of it.
  void runFor(double seconds) {
    const gint64 until = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  }

  // The window on screen with the window manager's decorations, as the X server has it.
  Rect outerFrame() const {
    GdkRectangle outer;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window_->gtkWindow())), &outer);
    return GdkDisplays::fromGdk(outer);
  }

  std::unique_ptr<GtkWindowPort> window_;
};

TEST_F(GtkWindowPortTest, AFrameSetIsTheFrameReadBack) {
  const Rect beforeShown{300, 200, 700, 500};
  window_->setFrame(beforeShown, false);
  EXPECT_EQ(window_->frame(), beforeShown) << "before the window is shown";
  window_->present();
  ASSERT_TRUE(settle());
  runFor(0.5);
  EXPECT_EQ(window_->frame(), beforeShown) << "where the window manager put it";
  EXPECT_EQ(outerFrame(), beforeShown) << "decorations included";

  struct Case {
    const char* what;
    bool decorated;
    bool animate;
    Rect frame;
  };
  const Case cases[] = {
      {"decorated", true, false, {120, 340, 640, 420}},
      {"decorated, animated", true, true, {500, 100, 820, 600}},
      {"without decorations", false, false, {900, 40, 344, 242}},
      {"without decorations, animated", false, true, {200, 500, 400, 300}},
  };
  for (const Case& c : cases) {
    window_->setTitleBarVisible(c.decorated);
    window_->setFrame(c.frame, c.animate);
    EXPECT_EQ(window_->frame(), c.frame) << c.what << ": while the change is carried out";
    ASSERT_TRUE(settle()) << c.what;
    runFor(0.3);
    EXPECT_EQ(window_->frame(), c.frame) << c.what << ": once placed";
    EXPECT_EQ(outerFrame(), c.frame) << c.what << ": the whole window";
  }
}

TEST_F(GtkWindowPortTest, AHiddenWindowComesBackWhereItWas) {
  const Rect frame{400, 300, 600, 400};
  window_->setFrame(frame, false);
  window_->present();
  ASSERT_TRUE(settle());
  runFor(0.5);
  window_->hide();
  EXPECT_EQ(window_->frame(), frame);
  runFor(0.2);
  window_->present();
  runFor(0.5);
  EXPECT_EQ(window_->frame(), frame);
}

}  // namespace
}  // namespace tilewick
