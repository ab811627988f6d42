#include "platform/gtk/web/LoadCovers.h"
#include "platform/gtk/MainLoopTesting.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tilewick {
namespace {

// The first widget in the tree under root, root included, for which found() holds.
template <typename Found>
GtkWidget* findWidget(GtkWidget* root, Found found) {
  if (found(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* match = nullptr;
  for (GList* child = children; child && !match; child = child->next) {
    match = findWidget(GTK_WIDGET(child->data), found);
  }
  g_list_free(children);
  return match;
}

class LoadCoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !gtk_init_check(nullptr, nullptr)) {
      GTEST_SKIP() << "needs a display (DISPLAY) for the covers";
    }
    WebViewConfiguration configuration;
    configuration.retryButtonTitle = "Retry";
    configuration.switchButtonTitle = "Switch";
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window), overlay);
    covers = std::make_unique<LoadCovers>(GTK_OVERLAY(overlay), configuration, events);
    gtk_widget_show(overlay);
    gtk_widget_show(window);
  }
  void TearDown() override {
    covers.reset();
    if (window) gtk_widget_destroy(window);
  }

  GtkWidget* named(const char* name) const {
    return findWidget(window, [name](GtkWidget* widget) {
      return std::strcmp(gtk_widget_get_name(widget), name) == 0;
    });
  }
  GtkWidget* button(const char* label) const {
    return findWidget(window, [label](GtkWidget* widget) {
      return GTK_IS_BUTTON(widget) &&
             g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), label) == 0;
    });
  }

  WebViewEvents events;
  std::unique_ptr<LoadCovers> covers;
  GtkWidget* window = nullptr;
};

// A fade ends with the loading cover transparent and says so once; an opacity set while it
// runs ends it, and it never says it finished.
TEST_F(LoadCoversTest, AFadeEndsTransparentUnlessAnOpacitySetReplacesIt) {
  GtkWidget* loading = named("tilewick-loading-overlay");
  ASSERT_TRUE(loading);
  int faded = 0;
  covers->fadeOutLoadingOverlay(0.1, [&] { ++faded; });
  ASSERT_TRUE(runUntil([&] { return faded > 0; }, 5000));
  runUntil([] { return false; }, 200);
  EXPECT_EQ(faded, 1);
  EXPECT_EQ(gtk_widget_get_opacity(loading), 0.0);

  covers->setLoadingOverlayOpacity(1);
  covers->fadeOutLoadingOverlay(0.1, [&] { ++faded; });
  covers->setLoadingOverlayOpacity(1);
  runUntil([] { return false; }, 400);
  EXPECT_EQ(faded, 1);
  EXPECT_EQ(gtk_widget_get_opacity(loading), 1.0);
}

// Return answers the error cover's retry button once it is shown; each button reports its tap
// to the events the view has at the time.
TEST_F(LoadCoversTest, TheErrorCoverButtonsReportTheirTaps) {
  int retries = 0;
  int switches = 0;
  events.onRetryTapped = [&] { ++retries; };
  events.onSwitchServerTapped = [&] { ++switches; };
  covers->setErrorOverlayVisible(true);
  gtk_window_activate_default(GTK_WINDOW(window));
  EXPECT_TRUE(runUntil([&] { return retries > 0; }, 5000)) << "Return reaches the retry button";
  GtkWidget* switchButton = button("Switch");
  ASSERT_TRUE(switchButton);
  gtk_button_clicked(GTK_BUTTON(switchButton));
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(retries, 1);
}

}  // namespace
}  // namespace tilewick
