#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/presence/DesktopEntryNames.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <optional>
#include <string>

namespace tilewick {

// The focused window's application as GNOME Shell knows it, native Wayland windows included,
// from the client's shell extension (active-window@tilewick.app) once the member has enabled
// it: the name app.tilewick.ActiveWindow on the session bus, believed only while the shell's
// own connection holds it. Without the extension nothing is known.
class GnomeShellActiveWindow {
 public:
  GnomeShellActiveWindow();
  ~GnomeShellActiveWindow();
  GnomeShellActiveWindow(const GnomeShellActiveWindow&) = delete;
  GnomeShellActiveWindow& operator=(const GnomeShellActiveWindow&) = delete;

  // Whether the extension answers; only then does frontmost() tell.
  bool reports() const { return reported_; }
  std::optional<FrontmostApplication> frontmost();

 private:
  static void handleBus(GObject* source, GAsyncResult* result, gpointer self);
  static void handleNameAppeared(GDBusConnection*, const gchar* name, const gchar* owner,
                                 gpointer self);
  static void handleNameVanished(GDBusConnection*, const gchar* name, gpointer self);
  static void handleShellOwner(GObject* source, GAsyncResult* result, gpointer self);
  static void handleCurrent(GObject* source, GAsyncResult* result, gpointer self);
  static void handleChanged(GDBusConnection*, const gchar* sender, const gchar* path,
                            const gchar* interfaceName, const gchar* signal,
                            GVariant* parameters, gpointer self);
  void forget();

  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> bus_;
  guint nameWatch_ = 0;
  guint subscription_ = 0;
  // The extension's connection, once it is known to be the shell's.
  std::string owner_;
  std::string candidate_;
  bool reported_ = false;
  std::string identifier_;
  DesktopEntryNames names_;
};

}  // namespace tilewick
