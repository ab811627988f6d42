/*
 * Applies a window state through KWin by writing a one-shot JavaScript file to the user's runtime
 * directory and driving it over the session bus. apply writes the file and asks KWin to load it;
 * handleLoaded reads the script id and hands a heap-owned ScriptRun to run, which asks for a run
 * at the KWin 6 object path and, if that call fails, once more at the KWin 5 path. Ownership of
 * the ScriptRun travels through each call as its user data, and wherever the chain ends its
 * destructor asks KWin to unload the script by name and deletes the file.
 */
#include "platform/gtk/shell/KWinWindowScript.h"

#include "platform/gtk/support/DBusCallResult.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <memory>

namespace tilewick {
namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";
// Each bus call to KWin gives up after five seconds; NO_AUTO_START keeps the calls from launching
// KWin when it is not running.
constexpr int kCallTimeoutMs = 5000;

// One script on its way through KWin: loaded, run, unloaded, its file removed.
struct ScriptRun {
  GObjectRef<GDBusConnection> bus;
  std::string path;
  std::string name;
  // Stays -1 until loadScript answers; a negative id from KWin ends the chain.
  int id = -1;

  // Runs whenever the last owner drops the run, on success or failure; without a bus nothing was
  // sent. The unload has no reply handler, so its outcome is not checked.
  ~ScriptRun() {
    if (!bus) return;
    g_dbus_connection_call(bus.get(), kKWin, "/Scripting", kScripting, "unloadScript",
                           g_variant_new("(s)", name.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr,
                           nullptr);
    if (!path.empty()) g_remove(path.c_str());
  }
};

// Strings reach the script as JSON string literals.
std::string quoted(const std::string& text) {
  std::string literal = "\"";
  // Works byte by byte: quotes and backslashes get a backslash, control bytes below 0x20 become
  // spaces, and bytes from 0x80 up pass through unchanged, so UTF-8 titles survive; the title a"b
  // becomes "a\"b".
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c < 0x20) {
      literal += ' ';
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "\"";
}

// KWin 6 lists `windowList()`, KWin 5 `clientList()`; both know a window's process id, title
// and frame, and the work area a window may use.
std::string scriptText(const std::string& title, const KWinWindowScript::State& state) {
  // The script matches only by this process's id and the exact caption, so every window of the
  // process with that title gets the state.
  std::string text =
      "(function () {\n"
      "  var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
      "  for (var i = 0; i < windows.length; ++i) {\n"
      "    var w = windows[i];\n"
      "    if (w.pid !== " + std::to_string(getpid()) + " || w.caption !== " + quoted(title) +
      ") continue;\n"
      "    w.keepAbove = " + (state.keepAbove ? "true" : "false") + ";\n"
      "    w.onAllDesktops = " + (state.onAllDesktops ? "true" : "false") + ";\n";
  // Size is first cut to the work area, then the origin is pushed back inside it: for x 1900 and
  // width 400 in an area at x 0 that is 1920 wide, width stays 400 and x becomes max(0, min(1900,
  // 1520)) = 1520.
  if (state.frame) {
    const KWinWindowScript::Frame& frame = *state.frame;
    text += "    var area = workspace.clientArea(KWin.MaximizeArea, w);\n"
            "    var width = Math.min(" + std::to_string(frame.width) + ", area.width);\n"
            "    var height = Math.min(" + std::to_string(frame.height) + ", area.height);\n"
            "    var x = Math.max(area.x, Math.min(" + std::to_string(frame.x) +
            ", area.x + area.width - width));\n"
            "    var y = Math.max(area.y, Math.min(" + std::to_string(frame.y) +
            ", area.y + area.height - height));\n"
            "    w.frameGeometry = {x: x, y: y, width: width, height: height};\n";
  }
  return text + "  }\n})();\n";
}

// Declared ahead because run names both handlers and handleRunNew calls run back.
void handleRunNew(GObject* source, GAsyncResult* result, gpointer data);
void handleRunOld(GObject* source, GAsyncResult* result, gpointer data);

// KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5 at /<id>. KWin answers a run
// once the script has been evaluated: only then may it be unloaded.
void run(std::unique_ptr<ScriptRun> script, bool newPath) {
  const std::string path = newPath ? "/Scripting/Script" + std::to_string(script->id)
                                   : "/" + std::to_string(script->id);
  GDBusConnection* bus = script->bus.get();
  // release hands the run to the reply handler, which takes it back into a unique_ptr; nothing is
  // destroyed here.
  g_dbus_connection_call(bus, kKWin, path.c_str(), "org.kde.kwin.Script", "run", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
                         newPath ? handleRunNew : handleRunOld, script.release());
}

void handleRunNew(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptRun> script(static_cast<ScriptRun*>(data));
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  // A reply means the KWin 6 path worked and the run ends, unloading the script; a cancelled call
  // ends too; any other failure retries the same id at the KWin 5 path.
  if (reply || cancelled) return;
  run(std::move(script), false);
}

void handleRunOld(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptRun> script(static_cast<ScriptRun*>(data));
  bool cancelled = false;
  // The result is finished only to release it; either way the run is destroyed on return, which
  // unloads the script and removes its file.
  finishBusCall(source, result, cancelled);
}

void handleLoaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptRun> script(static_cast<ScriptRun*>(data));
  bool cancelled = false;
  GVariantPtr reply = finishBusCall(source, result, cancelled);
  // A failed load still destroys the run, so the unload and file removal happen anyway.
  if (!reply) return;
  g_variant_get(reply.get(), "(i)", &script->id);
  if (script->id < 0) return;
  run(std::move(script), true);
}

}  // namespace

bool KWinWindowScript::available() {
  // Asked once per process through a static initializer: whether the bus daemon reports an owner
  // for KWin's name, with a one-second timeout; no bus or no reply counts as absent.
  static const bool answers = [] {
    auto bus = GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kKWin), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned == TRUE;
  }();
  return answers;
}

void KWinWindowScript::apply(const std::string& title, const State& state) {
  if (!available()) return;
  // Together with the process id, the counter gives each script its own name, so overlapping runs
  // neither share a file nor unload one another.
  static unsigned serial = 0;
  auto script = std::make_unique<ScriptRun>();
  script->bus = GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!script->bus) return;
  script->name = "tilewick-window-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  GCharPtr path(g_build_filename(g_get_user_runtime_dir(), (script->name + ".js").c_str(), nullptr));
  const std::string text = scriptText(title, state);
  // Returning here drops the run before anything has been loaded.
  if (!g_file_set_contents(path.get(), text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
    return;
  }
  script->path = path.get();
  GDBusConnection* bus = script->bus.get();
  GVariant* arguments = g_variant_new("(ss)", script->path.c_str(), script->name.c_str());
  // Loading answers with the script id as (i); from here the run's lifetime belongs to the chain
  // of handlers.
  g_dbus_connection_call(bus, kKWin, "/Scripting", kScripting, "loadScript", arguments,
                         G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                         nullptr, handleLoaded, script.release());
}

}  // namespace tilewick
