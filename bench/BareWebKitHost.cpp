// The smallest WebKitGTK host: one window with one web view at the engine's defaults, loading
// the address it is given. The side-by-side bench measures the client against it, so that what
// the client adds to the engine shows apart from what the engine costs by itself. With
// --call-every-second it also hands the page one tiny script call a second, as the client
// hands it activity snapshots, to show what the engine charges for that rhythm alone.
// --document-viewer or --document-browser (that cache model, no page cache) and
// --memory-limit=MIB try the engine's cache settings on their own, so the client's choice of
// them rests on figures.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

gboolean callThePage(gpointer view) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__onNativeActivity?.({});",
                                      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

struct Options {
  bool callEverySecond = false;
  std::optional<WebKitCacheModel> cacheModel;
  unsigned memoryLimitMiB = 0;
  std::vector<const char*> positional;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--call-every-second") {
      options.callEverySecond = true;
    } else if (argument == "--document-viewer") {
      options.cacheModel = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
    } else if (argument == "--document-browser") {
      options.cacheModel = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
    } else if (argument.starts_with("--memory-limit=")) {
      options.memoryLimitMiB = std::strtoul(argv[i] + std::strlen("--memory-limit="), nullptr, 10);
    } else {
      options.positional.push_back(argv[i]);
    }
  }
  return options;
}

WebKitWebContext* makeContext(const Options& options) {
  WebKitMemoryPressureSettings* pressure = nullptr;
  if (options.memoryLimitMiB) {
    pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, options.memoryLimitMiB);
  }
  auto* context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
  if (pressure) webkit_memory_pressure_settings_free(pressure);
  if (options.cacheModel) webkit_web_context_set_cache_model(context, *options.cacheModel);
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const Options options = parse(argc, argv);
  if (options.positional.empty()) {
    std::fprintf(stderr, "usage: tilewick-bare-host URL [WIDTH HEIGHT] [--call-every-second] "
                         "[--document-viewer|--document-browser] [--memory-limit=MIB]\n");
    return 2;
  }
  const bool sized = options.positional.size() >= 3;
  const int width = sized ? std::atoi(options.positional[1]) : 1280;
  const int height = sized ? std::atoi(options.positional[2]) : 800;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK host");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  WebKitWebContext* context = makeContext(options);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_object_unref(context);
  if (options.cacheModel) {
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                          FALSE);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.positional[0]);
  gtk_widget_show_all(window);
  if (options.callEverySecond) g_timeout_add_seconds(1, callThePage, view);
  gtk_main();
  return 0;
}
