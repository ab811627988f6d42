#pragma once

#include "page/CampusOrigins.h"
#include "page/FramePowers.h"
#include "page/MemberInteractions.h"
#include "page/SaveDialogGate.h"
#include "base/Lifetime.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilewick {

// What the client lets the campus page use beyond a plain document: sound without a gesture,
// desktop notifications, downloads, spell checking, and the report of what the engine offers
// (WebRTC). The page host owns it next to its web view.
class CampusWebAppFeatures {
 public:
  struct Hooks {
    // Sends a page call, to a campus document only.
    std::function<void(const std::string& script)> sendPageCall;
    // The window the page is shown in, once there is one.
    std::function<Window*()> hostWindow;
    // Shows one of the client's own alerts in its turn (the page host's AlertQueue).
    std::function<void(AlertDescription alert)> showAlert;
  };

  CampusWebAppFeatures(Platform& platform, WebView& webView, const CampusOrigins& campus,
                       const FrameRequesters& requesters, const MemberInteractions& interactions,
                       Hooks hooks);
  CampusWebAppFeatures(const CampusWebAppFeatures&) = delete;
  CampusWebAppFeatures& operator=(const CampusWebAppFeatures&) = delete;

  // Adds the handlers of notification, download and permission events to the web view's.
  void addEventHandlers(WebViewEvents& events);
  // Grants notifications to the campus origins of the current settings; called before every
  // campus load, so a changed server is covered from its first script.
  void updateNotificationOrigins();
  // Tells the page once per finished load what it may use (window.__onNativeCapabilities).
  void pushNativeCapabilities();
  // The dictionaries take a moment of the UI thread and megabytes for as long as the client
  // runs, so they are loaded when the member first edits text, not before. Only the first call
  // counts.
  void startSpellChecking();

  // Whether text is checked (or will be, from the first edit on), and in which languages: the
  // user's own where the desktop has their dictionaries, else English.
  bool spellChecking();
  const std::vector<std::string>& spellCheckingLanguages();

  // The save dialogs of downloads and of the page's saved images, which share one rule.
  SaveDialogGate& saveDialogGate() { return saveDialogGate_; }

  static constexpr const char* kApplicationName = "Tilewick";
  // A frame of another site may offer a file this long after the member clicked in it.
  static constexpr double kDownloadClickSeconds = 10;
  static constexpr const char* kApplicationIconName = "app.tilewick.Tilewick";

 private:
  bool decideNotificationPermission(const NotificationPermissionRequest& request);
  void showNotification(const WebNotification& notification);
  void handleNotificationClosedByPage(std::uint64_t id);
  void handleNotificationActivated(std::uint64_t id);
  void handleNotificationDismissed(std::uint64_t id);
  void handleDownloadRequested(const std::shared_ptr<Download>& download);
  void saveDownload(const std::shared_ptr<Download>& download, const std::string& fileName,
                    const std::string& path);
  void showDownloadFailure(const std::string& fileName, const std::string& reason);
  void handleEngineFeatures(std::optional<EngineFeatures> features);

  Platform& platform_;
  WebView& webView_;
  const CampusOrigins& campus_;
  const FrameRequesters& requesters_;
  const MemberInteractions& interactions_;
  Hooks hooks_;
  SaveDialogGate saveDialogGate_{webView_};
  std::vector<std::string> notificationOrigins_;
  std::optional<std::vector<std::string>> spellCheckingLanguages_;
  bool spellCheckingStarted_ = false;
  // The page's notifications that are on the desktop, by their id.
  std::set<std::uint64_t> shown_;
  std::optional<EngineFeatures> engineFeatures_;
  bool probing_ = false;
  bool capabilitiesOwed_ = false;
  Lifetime lifetime_;
};

// The languages to check spelling in for these locale names: encodings and modifiers dropped,
// "C" and "POSIX" left out, a bare language left out after one of its regional forms, each once.
std::vector<std::string> spellCheckingLocales(const std::vector<std::string>& localeNames);
// English dictionaries tried, one after the other, when the user's languages have none.
const std::vector<std::string>& englishFallbackLanguages();

// The file name a save dialog suggests for a download: folders dropped (either slash), and
// "download" when nothing usable is left.
std::string suggestedDownloadFileName(const std::string& suggested);
// Where a download is written until it is complete: a hidden file beside the chosen one, whose
// name stays within kMaximumPartialFileNameBytes however long the chosen name is.
std::string partialDownloadPath(const std::string& path);
// File systems take names of up to 255 bytes, and the web engine first writes a download under
// its name with a working suffix of its own (WebKitGTK: ".wkdownload"): room is left for 16.
inline constexpr std::size_t kMaximumPartialFileNameBytes = 255 - 16;

struct NativeCapabilities {
  bool webrtc = false;
  bool notifications = false;
  bool spellChecking = false;
};
// "window.__onNativeCapabilities?.({...});"
std::optional<std::string> nativeCapabilitiesPageCall(const NativeCapabilities& capabilities);

}  // namespace tilewick
