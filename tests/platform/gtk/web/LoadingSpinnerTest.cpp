#include "platform/gtk/web/LoadingSpinner.h"
#include "platform/gtk/MainLoopTesting.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace tilewick {
namespace {

// The wheel turns while it runs and is on screen, and stands still (drawing nothing) once
// stopped.
TEST(LoadingSpinnerTest, TurnsWhileRunningAndStopsWhenTold) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  LoadingSpinner spinner(16);
  gtk_container_add(GTK_CONTAINER(window), spinner.widget());
  gtk_widget_show_all(window);
  spinner.setRunning(true);
  const int first = spinner.step();
  EXPECT_TRUE(runUntil([&] { return spinner.step() != first; }, 5000)) << "the wheel turns";

  spinner.setRunning(false);
  EXPECT_FALSE(spinner.running());
  const int stopped = spinner.step();
  runUntil([] { return false; }, 300);
  EXPECT_EQ(spinner.step(), stopped);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tilewick
