#include "platform/gtk/shell/ApplicationIcon.h"
#include "platform/gtk/MainLoopTesting.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
// After GoogleTest: X11's headers define macros (None, Bool) that its templates use as names.
#include <gdk/gdkx.h>

#include <cstdlib>
#include <utility>

namespace tilewick {
namespace {

// The icon in alerts and the loading cover is drawn for the screen's scale factor: at scale 2
// its picture has twice the pixels each way (so it stays sharp) at the same size on screen,
// and it is drawn again when the scale changes.
TEST(ApplicationIconTest, ImagesAreDrawnForTheScaleFactor) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs an X display";
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) GTEST_SKIP() << "the scale is forced through X11";

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* image = applicationIconImage(64);
  gtk_container_add(GTK_CONTAINER(window), image);
  gtk_widget_show_all(window);
  auto drawn = [image] {
    cairo_surface_t* surface = nullptr;
    g_object_get(image, "surface", &surface, nullptr);
    if (!surface) return std::pair<int, double>{0, 0};
    double scale = 0;
    cairo_surface_get_device_scale(surface, &scale, nullptr);
    std::pair<int, double> result{cairo_image_surface_get_width(surface), scale};
    cairo_surface_destroy(surface);
    return result;
  };
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_realized(image); }));
  const int initial = gtk_widget_get_scale_factor(image);
  EXPECT_EQ(drawn(), (std::pair<int, double>{64 * initial, initial}));

  gdk_x11_display_set_window_scale(display, 2);
  EXPECT_TRUE(runUntil([&] { return drawn().first == 128; }, 5000))
      << "drawn " << drawn().first << " pixels wide at scale " << drawn().second;
  EXPECT_EQ(drawn().second, 2.0);
  int width = 0;
  int height = 0;
  gtk_widget_get_preferred_width(image, nullptr, &width);
  gtk_widget_get_preferred_height(image, nullptr, &height);
  EXPECT_EQ(width, 64) << "the same size on screen";
  EXPECT_EQ(height, 64);

  gdk_x11_display_set_window_scale(display, initial);
  EXPECT_TRUE(runUntil([&] { return drawn().first == 64 * initial; }, 5000));
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tilewick
