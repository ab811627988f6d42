#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tilewick {

// Whether the session is locked, kept current from D-Bus: the screen savers of the session bus
// (the freedesktop interface and the GNOME, Cinnamon, MATE and Xfce ones) and logind's
// LockedHint of this session on the system bus. Every call is asynchronous; until an answer
// comes, and when a bus or service is missing, that source counts as unlocked.
class ScreenLockProbe {
 public:
  ScreenLockProbe();
  ~ScreenLockProbe();
  ScreenLockProbe(const ScreenLockProbe&) = delete;
  ScreenLockProbe& operator=(const ScreenLockProbe&) = delete;

  bool locked() const;
  // Called after an answer or signal that may have changed locked().
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

 private:
  struct ScreenSaver {
    ScreenLockProbe* owner;
    const char* busName;
    const char* objectPath;
    const char* interfaceName;
    guint watchId = 0;
    guint signalId = 0;
    // Only a service that answered GetActive (or announced a change) takes part.
    bool answered = false;
    bool active = false;
  };

  static void handleSessionBus(GObject* source, GAsyncResult* result, gpointer self);
  static void handleSystemBus(GObject* source, GAsyncResult* result, gpointer self);
  static void handleNameAppeared(GDBusConnection* connection, const gchar* name,
                                 const gchar* owner, gpointer saver);
  static void handleNameVanished(GDBusConnection* connection, const gchar* name, gpointer saver);
  static void handleGetActive(GObject* source, GAsyncResult* result, gpointer saver);
  static void handleActiveChanged(GDBusConnection* connection, const gchar* sender,
                                  const gchar* path, const gchar* interfaceName,
                                  const gchar* signal, GVariant* parameters, gpointer saver);
  static void handleSessionPath(GObject* source, GAsyncResult* result, gpointer self);
  static void handleLockedHint(GObject* source, GAsyncResult* result, gpointer self);
  static void handleSessionPropertiesChanged(GDBusConnection* connection, const gchar* sender,
                                             const gchar* path, const gchar* interfaceName,
                                             const gchar* signal, GVariant* parameters,
                                             gpointer self);
  void watchScreenSavers();
  void findLogindSession();
  void requestLockedHint();
  void reportChange() const {
    if (onChange_) onChange_();
  }

  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> sessionBus_;
  GObjectRef<GDBusConnection> systemBus_;
  std::vector<std::unique_ptr<ScreenSaver>> screenSavers_;
  std::string sessionPath_;
  guint sessionSignalId_ = 0;
  bool lockedHint_ = false;
  std::function<void()> onChange_;
};

}  // namespace tilewick
