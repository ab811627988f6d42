// The smallest WebKitGTK host: one window with one web view at the engine's defaults, loading
// the address it is given. The side-by-side bench measures the client against it, so that what
// the client adds to the engine shows apart from what the engine costs by itself. With
// --call-every-second it also hands the page one tiny script call a second, as the client
// hands it activity snapshots, to show what the engine charges for that rhythm alone.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

gboolean callThePage(gpointer view) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__onNativeActivity?.({});",
                                      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool callEverySecond = argc > 1 && std::strcmp(argv[argc - 1], "--call-every-second") == 0;
  if (callEverySecond) --argc;
  if (argc < 2) {
    std::fprintf(stderr, "usage: tilewick-bare-host URL [WIDTH HEIGHT] [--call-every-second]\n");
    return 2;
  }
  const int width = argc > 3 ? std::atoi(argv[2]) : 1280;
  const int height = argc > 3 ? std::atoi(argv[3]) : 800;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK host");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  if (callEverySecond) g_timeout_add_seconds(1, callThePage, view);
  gtk_main();
  return 0;
}
