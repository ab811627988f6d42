#include "platform/gtk/GtkDialogs.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace tilewick {
namespace {

// What the watcher saw of the alert while it ran its own loop.
struct AlertWatch {
  int width = 0;
  bool answered = false;
};

// Measures the alert once it is on screen and then answers it with its first button.
gboolean measureAndAnswerAlert(gpointer data) {
  auto& watch = *static_cast<AlertWatch*>(data);
  if (watch.answered) return G_SOURCE_CONTINUE;
  std::unique_ptr<GList, decltype(&g_list_free)> windows(gtk_window_list_toplevels(), g_list_free);
  for (GList* item = windows.get(); item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!GTK_IS_MESSAGE_DIALOG(window) || !gtk_widget_get_mapped(window)) continue;
    watch.width = gtk_widget_get_allocated_width(window);
    watch.answered = true;
    gtk_dialog_response(GTK_DIALOG(window), 0);
  }
  return G_SOURCE_CONTINUE;
}

// A download's failure names the file, and a file name may be 255 bytes without a single place
// to break: the alert wraps it within a readable width instead of growing past the screen.
TEST(GtkDialogsTest, AnAlertWrapsLongTextWithinAReadableWidth) {
  GtkApplication* application = sharedTestApplication();
  if (!application) GTEST_SKIP() << "needs an X display and a session bus";
  GtkDialogs dialogs(application);
  AlertDescription alert;
  alert.title = "Tilewick";
  alert.messageText = "下载失败：" + std::string(120, 'm');
  alert.informativeText = "“" + std::string(250, 'r') + ".csv”未能下载。\nError opening file";
  alert.buttons = {"好"};
  alert.cancelButton = 0;

  AlertWatch watch;
  SourceHandle watcher(g_timeout_add(50, measureAndAnswerAlert, &watch));
  const AlertResponse response = dialogs.runAlert(alert);
  ASSERT_TRUE(watch.answered);
  EXPECT_EQ(response.button, std::optional<std::size_t>(0));
  EXPECT_GT(watch.width, 200);
  EXPECT_LT(watch.width, 720) << "as wide as about sixty characters of text and the icon";
}

}  // namespace
}  // namespace tilewick
