/*
 * Links the page's settings panel to the stored preferences. pushNativePrefs serialises the
 * current values into a page call. applyNativePrefsPatch reads each known key with the loose page
 * readers, stores it, fires the matching hook and pushes the result back. The unsaved-settings
 * message is kept so that handlePageFinished can repeat it after later loads. Nothing reaches the
 * page while pageReady is false.
 */
#include "page/SettingsPanel.h"

#include "page/PagePayload.h"
#include "settings/ServerAddress.h"

#include <utility>

namespace tilewick {

SettingsPanel::SettingsPanel(AppConfig& config, LaunchAtLoginManager& launchAtLogin,
                             PresenceProbes& presence, Hooks hooks)
    : config_(config), launchAtLogin_(launchAtLogin), presence_(presence),
      hooks_(std::move(hooks)) {}

void SettingsPanel::pushNativePrefs() {
  if (!hooks_.pageReady()) return;
  JsonValue prefs = JsonValue::object();
  prefs["launchAtLogin"] = launchAtLogin_.isEnabled();
  prefs["startupMode"] = config_.startupMode();
  prefs["lastMiniPinned"] = config_.lastMiniPinned();
  prefs["miniOpacity"] = config_.miniWindowOpacity();
  prefs["activityMonitorEnabled"] = config_.activityMonitorEnabled();
  prefs["roomID"] = config_.roomID();
  prefs["serverURL"] = config_.serverURL();
  prefs["defaultServerURL"] = config_.defaultServerURL();
  prefs["accessibilityTrusted"] = presence_.isAccessibilityTrusted();
  prefs["appVersion"] = config_.appVersion();
  auto json = toCompactJson(prefs);
  // If serialisation fails, nothing is sent rather than part of the preferences.
  if (!json) return;
  hooks_.sendPageCall("window.__onNativePrefs?.(" + *json + ");");
}

void SettingsPanel::reportSettingsUnsaved(const std::string& message) {
  // The message is stored before the readiness check, so one raised before the first load still
  // reaches the page through handlePageFinished.
  settingsUnsavedMessage_ = message;
  if (!hooks_.pageReady()) return;
  auto text = toCompactJson(JsonValue(message));
  if (text) hooks_.sendPageCall("window.__onNativeSettingsUnsaved?.(" + *text + ");");
}

void SettingsPanel::handlePageFinished() {
  if (settingsUnsavedMessage_) reportSettingsUnsaved(*settingsUnsavedMessage_);
}

void SettingsPanel::applyNativePrefsPatch(const JsonValue& patch) {
  // Each key is optional: a missing or ill-typed key leaves its setting alone, and a number stands
  // for a flag, 0 off and anything else on.
  if (auto enabled = pageFlagMember(patch, "launchAtLogin")) launchAtLogin_.setEnabled(*enabled);
  if (auto mode = textMember(patch, "startupMode")) config_.setStartupMode(*mode);
  if (auto pinned = pageFlagMember(patch, "lastMiniPinned")) {
    config_.setLastMiniPinned(*pinned);
    if (hooks_.pinChanged) hooks_.pinChanged(*pinned);
  }
  if (auto opacity = pageNumberMember(patch, "miniOpacity")) {
    config_.setMiniWindowOpacity(*opacity);
    if (hooks_.miniOpacityChanged) hooks_.miniOpacityChanged();
  }
  if (auto enabled = pageFlagMember(patch, "activityMonitorEnabled")) {
    applyActivityMonitorEnabled(*enabled);
  }
  // Both changes are computed before they are combined, so the server still applies when the room
  // changed too; an || would skip it.
  const bool roomChanged = applyRoom(patch);
  const bool serverChanged = applyServer(patch);
  // The page gets back the stored values, which can differ from what it sent, such as a sanitized
  // room or a skipped server.
  pushNativePrefs();
  if ((roomChanged || serverChanged) && hooks_.campusAddressChanged) hooks_.campusAddressChanged();
}

void SettingsPanel::applyActivityMonitorEnabled(bool enabled) {
  config_.setActivityMonitorEnabled(enabled);
  if (hooks_.activityMonitorSwitched) hooks_.activityMonitorSwitched(enabled);
}

bool SettingsPanel::applyRoom(const JsonValue& patch) {
  auto room = textMember(patch, "roomID");
  if (!room) return false;
  const std::string sanitized = AppConfig::sanitizeRoom(*room);
  // Comparing the sanitized text means that a patch resending the saved room does not reload the
  // campus.
  if (sanitized == config_.roomID()) return false;
  config_.setRoomID(sanitized);
  return true;
}

// A text the campus could never load from is skipped, so the saved server stays one that loads.
bool SettingsPanel::applyServer(const JsonValue& patch) {
  auto server = textMember(patch, "serverURL");
  if (!server || !isAcceptableServerText(*server)) return false;
  const std::string before = config_.serverURL();
  config_.setServerURL(*server);
  // The stored value is compared, not the patch text, so a text that is stored as the saved server
  // reports no change.
  return config_.serverURL() != before;
}

}  // namespace tilewick
