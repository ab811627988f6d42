#pragma once

#include "settings/BuildInfo.h"
#include "base/Rect.h"
#include "platform/SettingsStore.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

struct AllowedAppLink {
  // Lower case.
  std::string scheme;
  // "https://host[:port]"; empty for every campus origin.
  std::string origin;
  bool operator==(const AllowedAppLink&) const = default;
};

// The devices a page may ask for.
enum class MediaDevice { Microphone, Camera, Screen };

struct MediaAnswer {
  std::string origin;
  MediaDevice device = MediaDevice::Microphone;
  bool allowed = false;
  bool operator==(const MediaAnswer&) const = default;
};

// The client's persistent settings, each read and written as its own type, and the room filter.
// Nothing is cached: every read goes to the store and every write goes to it at once, so what
// one part of the client writes is what the next read anywhere sees.
class AppConfig {
 public:
  // `appVersion`: the version of this build of the client, as the page and the About dialog
  // show it.
  AppConfig(SettingsStore& store, ServerEndpoints endpoints,
            std::string appVersion = kFallbackAppVersion);

  const std::string& defaultServerURL() const { return endpoints_.defaultServerURL; }
  const std::string& fallbackServerURL() const { return endpoints_.fallbackServerURL; }
  const std::string& appVersion() const { return appVersion_; }

  std::string serverURL() const;
  void setServerURL(const std::string& value);

  std::string roomID() const;
  void setRoomID(const std::string& value);

  bool lastMiniMode() const;
  void setLastMiniMode(bool value);

  bool lastMiniPinned() const;
  void setLastMiniPinned(bool value);

  std::optional<Rect> savedMiniWindowFrame() const;
  void setSavedMiniWindowFrame(const std::optional<Rect>& value);

  std::optional<Rect> savedFullWindowFrame() const;
  void setSavedFullWindowFrame(const Rect& value);

  std::string startupMode() const;
  void setStartupMode(const std::string& value);

  double miniWindowOpacity() const;
  void setMiniWindowOpacity(double value);

  bool activityMonitorEnabled() const;
  void setActivityMonitorEnabled(bool value);

  // Links of other applications' schemes that the member let a campus open without asking
  // again. A stored value that is not such a list reads as none.
  std::vector<AllowedAppLink> allowedAppLinks() const;
  // Adds one scheme (any case) for one campus origin to the list; a text that is no scheme name
  // or no web origin changes nothing.
  void allowAppLink(const std::string& scheme, const std::string& origin);

  // The member's answers to frames of other sites that asked for a device. A stored value that
  // is not such a list reads as none.
  std::vector<MediaAnswer> frameMediaAnswers() const;
  // Keeps one answer, replacing an earlier one for the same origin and device.
  void rememberFrameMediaAnswer(const MediaAnswer& answer);
  void clearFrameMediaAnswers();

  static std::string sanitizeRoom(const std::string& text);

  static constexpr const char* serverKey = "Tilewick.ServerURL";
  static constexpr const char* roomKey = "Tilewick.RoomID";
  static constexpr const char* lastMiniModeKey = "Tilewick.LastMiniMode";
  static constexpr const char* lastMiniPinnedKey = "Tilewick.LastMiniPinned";
  static constexpr const char* miniFrameKey = "Tilewick.MiniWindowFrame";
  static constexpr const char* fullFrameKey = "Tilewick.FullWindowFrame";
  static constexpr const char* startupModeKey = "Tilewick.StartupMode";
  static constexpr const char* miniOpacityKey = "Tilewick.MiniOpacity";
  static constexpr const char* activityMonitorEnabledKey = "Tilewick.ActivityMonitorEnabled";
  // Text: items separated by ";", each a scheme and the campus origin it was allowed on
  // ("zoommtg https://campus.example;"); a bare scheme, as kept before origins were recorded,
  // holds for every campus origin.
  static constexpr const char* allowedLinkSchemesKey = "Tilewick.AllowedLinkSchemes";
  // Text: items separated by ";", each an origin, a device and the answer
  // ("https://board.example microphone allow;").
  static constexpr const char* frameMediaAnswersKey = "Tilewick.FrameMediaAnswers";
  // The version reported when the build names none.
  static constexpr const char* kFallbackAppVersion = "8.5.0";
  // The most characters a room keeps.
  static constexpr std::size_t kMaximumRoomLength = 32;

  // Called the first time a change cannot be saved (read-only folder, full disk), once per
  // process: the change holds until the client ends, and the member is told once.
  std::function<void()> onSaveFailed;

 private:
  bool readBoolean(const char* key, bool whenAbsent) const;
  std::vector<std::vector<std::string>> readWordLists(const char* key) const;
  void writeBoolean(const char* key, bool value);
  std::optional<Rect> readFrame(const char* key, double minimumWidth, double minimumHeight) const;

  void storeWrite(const char* key, const std::string& value);
  void storeRemove(const char* key);
  void noteSaved(bool saved);

  SettingsStore& store_;
  bool saveFailed_ = false;
  ServerEndpoints endpoints_;
  std::string appVersion_;
};

// The rectangle text form "{{x, y}, {width, height}}" used for saved frames.
std::string rectToString(const Rect& rect);
// Reads the first four numbers of the text as x, y, width and height; missing ones read as 0.
Rect rectFromString(const std::string& text);

}  // namespace tilewick
