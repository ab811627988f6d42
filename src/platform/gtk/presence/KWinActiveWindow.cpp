#include "platform/gtk/presence/KWinActiveWindow.h"

#include "platform/gtk/support/DBusCallResult.h"

#include <glib/gstdio.h>
#include <unistd.h>

namespace tilewick {
namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";
constexpr const char* kScriptInterface = "org.kde.kwin.Script";
constexpr const char* kPluginName = "tilewick-active-window";
constexpr int kCallTimeoutMs = 5000;

constexpr const char* kReceiverXml =
    "<node><interface name='app.tilewick.KWinActiveWindow'>"
    "<method name='Report'><arg type='s' direction='in'/></method>"
    "</interface></node>";

// KWin 6 names windows and their signal `window`, KWin 5 `client`; the script takes whichever
// exists. A window's application is its desktop file name (a Wayland window's app id), else
// its window class.
std::string scriptText(const std::string& receiver) {
  return "(function () {\n"
         "  var report = function (window) {\n"
         "    var id = window ? String(window.desktopFileName || window.resourceClass || '') : '';\n"
         "    callDBus('" + receiver + "', '" + KWinActiveWindow::kObjectPath + "', '" +
         KWinActiveWindow::kInterface + "', 'Report', id);\n"
         "  };\n"
         "  (workspace.windowActivated || workspace.clientActivated).connect(report);\n"
         "  report(workspace.activeWindow || workspace.activeClient);\n"
         "})();\n";
}

}  // namespace

KWinActiveWindow::KWinActiveWindow()
    : cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), handleBus, this);
}

KWinActiveWindow::~KWinActiveWindow() {
  g_cancellable_cancel(cancellable_.get());
  if (bus_ && registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  if (bus_ && loaded_) {
    // The script would otherwise outlive the client in KWin, calling a name that is gone.
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus_.get(), kKWin, "/Scripting", kScripting, "unloadScript",
        g_variant_new("(s)", kPluginName), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 500,
        nullptr, nullptr));
  }
  if (!scriptPath_.empty()) g_remove(scriptPath_.c_str());
}

std::optional<FrontmostApplication> KWinActiveWindow::frontmost() {
  if (!reported_ || identifier_.empty()) return std::nullopt;
  FrontmostApplication app;
  app.identifier = identifier_;
  app.name = names_.nameFor(identifier_).value_or(identifier_);
  return app;
}

void KWinActiveWindow::handleBus(GObject*, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  auto bus = finishBus(result, cancelled);
  if (cancelled || !bus) return;
  auto* watcher = static_cast<KWinActiveWindow*>(self);
  watcher->bus_ = std::move(bus);
  g_dbus_connection_call(watcher->bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kKWin),
                         G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                         watcher->cancellable_.get(), handleKWinOwner, watcher);
}

void KWinActiveWindow::handleKWinOwner(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  auto* watcher = static_cast<KWinActiveWindow*>(self);
  const gchar* owner = nullptr;
  g_variant_get(reply.get(), "(&s)", &owner);
  watcher->kwinOwner_ = owner ? owner : "";
  if (watcher->kwinOwner_.empty()) return;
  watcher->exportReceiver();
  watcher->loadScript();
}

void KWinActiveWindow::exportReceiver() {
  GError* rawError = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kReceiverXml, &rawError);
  GErrorPtr error(rawError);
  if (!node) return;
  static const GDBusInterfaceVTable vtable{handleMethodCall, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_.get(), kObjectPath, node->interfaces[0],
                                                    &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void KWinActiveWindow::loadScript() {
  const gchar* receiver = g_dbus_connection_get_unique_name(bus_.get());
  if (!registration_ || !receiver) return;
  GCharPtr path(g_build_filename(g_get_user_runtime_dir(),
                                 ("tilewick-kwin-" + std::to_string(getpid()) + ".js").c_str(),
                                 nullptr));
  const std::string text = scriptText(receiver);
  if (!g_file_set_contents(path.get(), text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
    return;
  }
  scriptPath_ = path.get();
  // One left behind by a client that did not end cleanly goes first; KWin answers in order.
  g_dbus_connection_call(bus_.get(), kKWin, "/Scripting", kScripting, "unloadScript",
                         g_variant_new("(s)", kPluginName), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr,
                         nullptr);
  g_dbus_connection_call(bus_.get(), kKWin, "/Scripting", kScripting, "loadScript",
                         g_variant_new("(ss)", scriptPath_.c_str(), kPluginName),
                         G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                         cancellable_.get(), handleLoaded, this);
}

// KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
void KWinActiveWindow::handleLoaded(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || !reply) return;
  auto* watcher = static_cast<KWinActiveWindow*>(self);
  g_variant_get(reply.get(), "(i)", &watcher->scriptId_);
  if (watcher->scriptId_ < 0) return;
  watcher->loaded_ = true;
  const std::string path = "/Scripting/Script" + std::to_string(watcher->scriptId_);
  watcher->runScript(path.c_str(), handleRunOld);
}

void KWinActiveWindow::handleRunOld(GObject* source, GAsyncResult* result, gpointer self) {
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  if (cancelled || reply) return;
  auto* watcher = static_cast<KWinActiveWindow*>(self);
  const std::string path = "/" + std::to_string(watcher->scriptId_);
  watcher->runScript(path.c_str(), nullptr);
}

void KWinActiveWindow::runScript(const char* path, GAsyncReadyCallback callback) {
  g_dbus_connection_call(bus_.get(), kKWin, path, kScriptInterface, "run", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancellable_.get(),
                         callback, callback ? this : nullptr);
}

void KWinActiveWindow::handleMethodCall(GDBusConnection*, const gchar* sender, const gchar*,
                                        const gchar*, const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  auto* watcher = static_cast<KWinActiveWindow*>(self);
  // Any client of the bus could call; only the compositor knows the active window.
  if (!sender || watcher->kwinOwner_ != sender || g_strcmp0(method, "Report") != 0 ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                               "not accepted");
    return;
  }
  const gchar* identifier = nullptr;
  g_variant_get(parameters, "(&s)", &identifier);
  watcher->identifier_ = identifier ? identifier : "";
  watcher->reported_ = true;
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace tilewick
