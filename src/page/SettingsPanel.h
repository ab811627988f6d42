#pragma once

#include "base/Json.h"
#include "platform/PresenceProbes.h"
#include "settings/AppConfig.h"
#include "settings/LaunchAtLoginManager.h"

#include <functional>
#include <optional>
#include <string>

namespace tilewick {

// The native side of the page's settings panel: the preferences the panel shows
// (window.__onNativePrefs), the changes it sends back, and the news that changes are not being
// saved (window.__onNativeSettingsUnsaved).
class SettingsPanel {
 public:
  struct Hooks {
    // Whether a campus load has finished; before that nothing is sent, and nothing is queued.
    std::function<bool()> pageReady;
    // Sends a page call, to a campus document only.
    std::function<void(const std::string& script)> sendPageCall;
    // The pin of the mini window was changed (and saved).
    std::function<void(bool pinned)> pinChanged;
    // The mini window's opacity was changed (and saved).
    std::function<void()> miniOpacityChanged;
    // The activity monitor was switched on or off (and the setting saved).
    std::function<void(bool enabled)> activityMonitorSwitched;
    // The saved room or server changed: the campus is to be loaded from its new address.
    std::function<void()> campusAddressChanged;
  };

  SettingsPanel(AppConfig& config, LaunchAtLoginManager& launchAtLogin, PresenceProbes& presence,
                Hooks hooks);
  SettingsPanel(const SettingsPanel&) = delete;
  SettingsPanel& operator=(const SettingsPanel&) = delete;

  // Sends the page the native preferences (after the first finished load only).
  void pushNativePrefs();
  // Applies the page's changes to the native preferences in a fixed order, pushes the result
  // back and has the campus reloaded when room or server changed. Keys of a kind the page's
  // values cannot stand for are skipped; the rest of the patch applies.
  void applyNativePrefsPatch(const JsonValue& patch);
  // Tells the page, now and after every later finished load, that settings changes are not
  // being saved.
  void reportSettingsUnsaved(const std::string& message);
  // A campus load finished: the page hears again what it has to know of the settings.
  void handlePageFinished();

 private:
  void applyActivityMonitorEnabled(bool enabled);
  // Whether the room changed.
  bool applyRoom(const JsonValue& patch);
  // Whether the server changed.
  bool applyServer(const JsonValue& patch);

  AppConfig& config_;
  LaunchAtLoginManager& launchAtLogin_;
  PresenceProbes& presence_;
  Hooks hooks_;
  std::optional<std::string> settingsUnsavedMessage_;
};

}  // namespace tilewick
