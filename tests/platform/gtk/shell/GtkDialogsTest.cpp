#include "platform/gtk/shell/GtkDialogs.h"
#include "platform/gtk/MainLoopTesting.h"
#include "platform/gtk/TestApplication.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

int mappedAlerts() {
  int count = 0;
  std::unique_ptr<GList, decltype(&g_list_free)> windows(gtk_window_list_toplevels(), g_list_free);
  for (GList* item = windows.get(); item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_mapped(window)) ++count;
  }
  return count;
}

// An alert opened from inside another's modal loop, as a task the client posted would open it,
// and then the quit once both are on screen.
struct NestedAlerts {
  GtkDialogs* dialogs;
  AlertDescription inner;
  std::optional<AlertResponse> innerResponse;
  bool innerOpened = false;
  bool closed = false;
};

gboolean openInnerAlert(gpointer data) {
  auto& nested = *static_cast<NestedAlerts*>(data);
  if (nested.innerOpened || mappedAlerts() < 1) return G_SOURCE_CONTINUE;
  nested.innerOpened = true;
  nested.innerResponse = nested.dialogs->runAlert(nested.inner);
  return G_SOURCE_CONTINUE;
}

gboolean quitOnceBothAreUp(gpointer data) {
  auto& nested = *static_cast<NestedAlerts*>(data);
  if (nested.closed || mappedAlerts() < 2) return G_SOURCE_CONTINUE;
  nested.closed = true;
  nested.dialogs->closeAllForQuit();
  return G_SOURCE_CONTINUE;
}

// Quitting ends every alert whose modal loop runs, also one opened inside another's, each as if
// dismissed; an alert asked for after that answers the same way at once, without showing.
TEST(GtkDialogsTest, ClosingForQuitEndsEveryRunningAlert) {
  GtkApplication* application = sharedTestApplication();
  if (!application) GTEST_SKIP() << "needs an X display and a session bus";
  GtkDialogs dialogs(application);
  AlertDescription outer;
  outer.title = "Tilewick";
  outer.messageText = "outer";
  outer.buttons = {"好", "取消"};
  outer.cancelButton = 1;
  NestedAlerts nested{&dialogs, outer, std::nullopt};
  nested.inner.messageText = "inner";
  AlertTextField field;
  field.text = "typed";
  nested.inner.textFields = {field};

  SourceHandle opener(g_timeout_add(50, openInnerAlert, &nested));
  SourceHandle quitter(g_timeout_add(50, quitOnceBothAreUp, &nested));
  const AlertResponse outerResponse = dialogs.runAlert(outer);
  ASSERT_TRUE(nested.closed);
  ASSERT_TRUE(nested.innerResponse);
  EXPECT_EQ(nested.innerResponse->button, std::optional<std::size_t>(1));
  EXPECT_EQ(nested.innerResponse->fieldTexts, std::vector<std::string>{"typed"});
  EXPECT_EQ(outerResponse.button, std::optional<std::size_t>(1));

  const AlertResponse later = dialogs.runAlert(outer);
  EXPECT_EQ(later.button, std::optional<std::size_t>(1));
  EXPECT_EQ(mappedAlerts(), 0);
}

GtkWidget* mappedFileChooser() {
  std::unique_ptr<GList, decltype(&g_list_free)> windows(gtk_window_list_toplevels(), g_list_free);
  for (GList* item = windows.get(); item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_mapped(window)) return window;
  }
  return nullptr;
}

// A key typed into the widget as the window system would deliver it.
void typeKey(GtkWidget* widget, guint keyval) {
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(GDK_KEY_PRESS),
                                                             gdk_event_free);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  gdk_event_set_device(event.get(), gdk_seat_get_keyboard(seat));
  gtk_widget_event(widget, event.get());
}

void waitMilliseconds(int milliseconds) {
  const gint64 until = g_get_monotonic_time() + gint64{milliseconds} * 1000;
  runUntil([&] { return g_get_monotonic_time() >= until; });
}

// A save dialog that must wait saves nothing right after it appears, nor right after a key
// typed into it: a member still typing a line meant for the page is not answering it.
TEST(GtkDialogsTest, AWaitingSaveDialogHoldsItsAnswerAgainAfterEachKey) {
  GtkApplication* application = sharedTestApplication();
  if (!application) GTEST_SKIP() << "needs an X display and a session bus";
  GtkDialogs dialogs(application);
  SaveDialogDescription description;
  description.title = "Tilewick";
  description.acceptLabel = "保存";
  description.cancelLabel = "取消";
  description.suggestedName = "held-" + std::to_string(g_get_monotonic_time()) + ".png";
  description.acceptDelaySeconds = 0.4;
  std::optional<std::optional<std::string>> answer;
  dialogs.runSaveDialog(description, [&](const std::optional<std::string>& path) { answer = path; });
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(runUntil([&] { return (chooser = mappedFileChooser()) != nullptr; }));

  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  waitMilliseconds(600);
  EXPECT_FALSE(answer) << "answered as it appeared";
  typeKey(chooser, GDK_KEY_Left);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  waitMilliseconds(100);
  EXPECT_FALSE(answer) << "answered right after a key";
  typeKey(chooser, GDK_KEY_Right);
  waitMilliseconds(300);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  waitMilliseconds(100);
  EXPECT_FALSE(answer) << "the second key did not start the time again";
  waitMilliseconds(600);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(*answer);
  EXPECT_TRUE(g_str_has_suffix(answer->value().c_str(), description.suggestedName.c_str()));
}

}  // namespace
}  // namespace tilewick
