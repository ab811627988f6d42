#pragma once

#include "activity/ActivityMonitor.h"
#include "platform/Lifetime.h"
#include "platform/Platform.h"
#include "platform/Url.h"
#include "settings/AppConfig.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tilewick {

// The page host: owns the web view in which the campus page runs, loads the campus address,
// covers the page while it loads or after it failed, and offers the page calls through which
// the rest of the client drives the page.
class CampusWebViewController {
 public:
  CampusWebViewController(Platform& platform, AppConfig& config);
  CampusWebViewController(const CampusWebViewController&) = delete;
  CampusWebViewController& operator=(const CampusWebViewController&) = delete;
  ~CampusWebViewController();

  // Builds the web view with its overlays; then viewDidLoad() starts the first load.
  void loadView();
  void viewDidLoad();
  // The window the view is shown in, once the window controller has installed it.
  void attachToWindow(Window& window) { hostWindow_ = &window; }

  void loadCampus(const Url& url);
  void reloadCampus();
  void clickElementById(const std::string& id);
  void syncMiniWindowState(bool isMini, bool pinned);
  void setFullScreenState(bool full);

  void handleRetryTapped();
  void handleSwitchServerTapped();

  WebView* webView() const { return webView_.get(); }
  bool pageReady() const { return pageReady_; }
  bool triedFallbackHost() const { return triedFallbackHost_; }
  const std::optional<Url>& lastLoadedURL() const { return lastLoadedURL_; }
  // The one activity monitor, created with the page host and never replaced.
  ActivityMonitor& activityMonitor() { return *activityMonitor_; }
  double currentZoom = 1.0;

  std::function<void(bool enabled, bool pinned)> onMiniModeRequested;
  std::function<void(bool pinned)> onAlwaysOnTopRequested;
  std::function<void()> onResetMiniRequested;
  std::function<void()> onMiniOpacityChanged;
  std::function<void()> onPageFinished;
  // The error overlay's switch button: opens the room and server dialog.
  std::function<void()> onSwitchServerRequested;

  static constexpr const char* kUserAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Tilewick/7.1 Safari/605.1.15";
  static constexpr double kLoadTimeoutSeconds = 20;
  static constexpr double kOverlayFadeSeconds = 0.24;

 private:
  WebViewEvents makeWebViewEvents();
  void handleLoadFinished();
  void handleProvisionalLoadFailed(const LoadFailure& failure);
  bool startFallbackLoad();
  NavigationPolicy decideNavigationPolicy(const NavigationAction& action);
  void handleNewWindowRequest(const std::optional<std::string>& url);
  void handleScriptMessage(const ScriptMessage& message);
  void evaluate(const std::string& script);
  void pushNativeActivity(const NativeActivitySnapshot& snapshot);

  Platform& platform_;
  AppConfig& config_;
  std::unique_ptr<WebView> webView_;
  Window* hostWindow_ = nullptr;
  std::optional<Url> lastLoadedURL_;
  bool triedFallbackHost_ = false;
  bool pageReady_ = false;
  std::unique_ptr<ActivityMonitor> activityMonitor_;
  Lifetime lifetime_;
};

// "正在连接 <host> (room:<room>)…", the loading overlay's status line.
std::string loadingStatusText(const Url& url, const std::string& room);

}  // namespace tilewick
