// The smallest WebKitGTK host: one window with one web view at the engine's defaults, loading
// the address it is given. The side-by-side bench measures the client against it, so that what
// the client adds to the engine shows apart from what the engine costs by itself. With
// --call-every-second it also hands the page one tiny script call a second, as the client
// hands it activity snapshots, to show what the engine charges for that rhythm alone.
// --calls-per-second=N changes the rhythm; --varying makes every call a new script with a
// snapshot-sized object whose numbers change, as the client's snapshots do, and --as-function
// hands the same changing object as the argument of one unchanging function instead;
// --plain-call sends the changing script as a bare call with one literal, which the script
// engine can run without compiling it.
// --document-viewer or --document-browser (that cache model, no page cache) and
// --memory-limit=MIB try the engine's cache settings on their own, so the client's choice of
// them rests on figures.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

enum class CallKind { Fixed, VaryingScript, VaryingPlainCall, VaryingFunction };

struct Caller {
  WebKitWebView* view;
  CallKind kind;
  unsigned long count = 0;
};

std::string varyingSnapshot(unsigned long count) {
  char text[512];
  std::snprintf(text, sizeof text,
                "{\"state\":\"active\",\"typing\":%s,\"mouseActive\":true,\"micInUse\":false,"
                "\"audioOutActive\":false,\"screenLocked\":false,\"kpm\":%lu,\"deltaKeys\":%lu,"
                "\"idleSec\":%lu,\"appName\":\"Terminal\",\"appCategory\":\"dev\","
                "\"trustedCounter\":%lu}",
                count % 2 ? "true" : "false", count % 97, count % 13, count % 300, count);
  return text;
}

gboolean callThePage(gpointer data) {
  auto& caller = *static_cast<Caller*>(data);
  ++caller.count;
  if (caller.kind == CallKind::Fixed) {
    webkit_web_view_evaluate_javascript(caller.view, "window.__onNativeActivity?.({});", -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  } else if (caller.kind != CallKind::VaryingFunction) {
    const char* call = caller.kind == CallKind::VaryingScript ? "window.__onNativeActivity?.("
                                                             : "window.__onNativeActivity(";
    const std::string script = call + varyingSnapshot(caller.count) + ");";
    webkit_web_view_evaluate_javascript(caller.view, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  } else {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "snapshot", "s", varyingSnapshot(caller.count).c_str());
    webkit_web_view_call_async_javascript_function(
        caller.view, "window.__onNativeActivity?.(JSON.parse(snapshot));", -1,
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  return G_SOURCE_CONTINUE;
}

struct Options {
  bool callEverySecond = false;
  unsigned callsPerSecond = 1;
  CallKind callKind = CallKind::Fixed;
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
    } else if (argument.starts_with("--calls-per-second=")) {
      options.callEverySecond = true;
      options.callsPerSecond =
          std::max(1ul, std::strtoul(argv[i] + std::strlen("--calls-per-second="), nullptr, 10));
    } else if (argument == "--varying") {
      options.callKind = CallKind::VaryingScript;
    } else if (argument == "--plain-call") {
      options.callKind = CallKind::VaryingPlainCall;
    } else if (argument == "--as-function") {
      options.callKind = CallKind::VaryingFunction;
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
                         "[--calls-per-second=N] [--varying|--plain-call|--as-function] "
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
  Caller caller{WEBKIT_WEB_VIEW(view), options.callKind};
  if (options.callEverySecond) g_timeout_add(1000 / options.callsPerSecond, callThePage, &caller);
  gtk_main();
  return 0;
}
