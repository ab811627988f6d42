#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/presence/DesktopEntryNames.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <optional>
#include <string>

namespace tilewick {

// The active window as KDE Plasma's compositor knows it, native Wayland windows included, which
// no Wayland protocol KWin offers an ordinary client tells. A small KWin script, loaded over
// KWin's D-Bus scripting interface (org.kde.KWin /Scripting), reports each activation to an
// object of the client's on the session bus; only calls from KWin itself are believed. Works
// with KWin 5.27 and 6 (their windows and signals are named differently); without KWin on the
// bus nothing is known.
class KWinActiveWindow {
 public:
  KWinActiveWindow();
  ~KWinActiveWindow();
  KWinActiveWindow(const KWinActiveWindow&) = delete;
  KWinActiveWindow& operator=(const KWinActiveWindow&) = delete;

  // Whether the script reports; only then does frontmost() tell.
  bool reports() const { return reported_; }
  std::optional<FrontmostApplication> frontmost();

  static constexpr const char* kObjectPath = "/app/tilewick/Tilewick/KWinActiveWindow";
  static constexpr const char* kInterface = "app.tilewick.KWinActiveWindow";

 private:
  static void handleBus(GObject* source, GAsyncResult* result, gpointer self);
  static void handleKWinOwner(GObject* source, GAsyncResult* result, gpointer self);
  static void handleLoaded(GObject* source, GAsyncResult* result, gpointer self);
  static void handleRunOld(GObject* source, GAsyncResult* result, gpointer self);
  static void handleMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                               const gchar* interfaceName, const gchar* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer self);
  void exportReceiver();
  void loadScript();
  void runScript(const char* path, GAsyncReadyCallback callback);

  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> bus_;
  guint registration_ = 0;
  std::string kwinOwner_;
  std::string scriptPath_;
  int scriptId_ = -1;
  bool loaded_ = false;
  bool reported_ = false;
  // The active window's application: its desktop file name where it has one, else its window
  // class; empty while no window is active.
  std::string identifier_;
  DesktopEntryNames names_;
};

}  // namespace tilewick
