#pragma once

#include "activity/ActivityMonitor.h"
#include "page/AlertQueue.h"
#include "page/CampusOrigins.h"
#include "page/CampusWebAppFeatures.h"
#include "page/CampusNavigationPolicy.h"
#include "page/ExternalLinkOpener.h"
#include "page/FramePowers.h"
#include "page/ImageSaving.h"
#include "page/MediaPermissions.h"
#include "page/MemberInteractions.h"
#include "page/PageScriptDialogs.h"
#include "page/PageVisibility.h"
#include "page/SettingsPanel.h"
#include "base/Lifetime.h"
#include "platform/Platform.h"
#include "base/Url.h"
#include "settings/AppConfig.h"
#include "settings/LaunchAtLoginManager.h"

#include <cstddef>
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

  // Builds the web view with its overlays; then startFirstLoad() loads the saved campus.
  void buildWebView();
  void startFirstLoad();
  // The window the view is shown in, once the window controller has installed it.
  void attachToWindow(Window& window) { hostWindow_ = &window; }

  void loadCampus(const Url& url);
  void reloadCampus();
  void clickElementById(const std::string& id);
  // Runs a script in the page, if the document the view shows now is the campus; nothing
  // else ever receives a call from the client.
  void sendPageCall(const std::string& script);
  void sendPageCall(const PageFunctionCall& call);
  void syncMiniWindowState(bool isMini, bool pinned);
  void setFullScreenState(bool full);

  void handleRetryTapped();
  void handleSwitchServerTapped();

  // Carries out one message the page posted, if the campus's top document posted it.
  void handlePageMessage(const ScriptMessage& message);

  // Draws the page anew after the window left the mini corner, canvases included.
  void repaintPage();

  WebView* webView() const { return webView_.get(); }
  CampusWebAppFeatures* webAppFeatures() const { return webAppFeatures_.get(); }
  bool pageReady() const { return pageReady_; }
  bool triedFallbackHost() const { return triedFallbackHost_; }
  const std::optional<Url>& lastLoadedURL() const { return lastLoadedURL_; }
  // The one activity monitor, created with the page host and never replaced.
  ActivityMonitor& activityMonitor() { return *activityMonitor_; }
  LaunchAtLoginManager& launchAtLogin() { return launchAtLogin_; }
  // Where the client's own reports and questions wait their turn, one alert open at a time.
  AlertQueue& alerts() { return alerts_; }
  // The native side of the page's settings panel.
  SettingsPanel& settingsPanel() { return settingsPanel_; }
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
  // The page host's colour under the page, which the window shares.
  static constexpr Color kRootBackground{0.176, 0.169, 0.263, 1.0};
  // The longest a load the client started may go without progress, before its document began
  // to arrive (no answer) and after (a server that stalls half-way) alike.
  static constexpr double kLoadTimeoutSeconds = 20;
  static constexpr double kOverlayFadeSeconds = 0.24;
  // Bounds of the activity thresholds the page may set, in seconds.
  static constexpr double kReadingGraceMinSec = 60;
  static constexpr double kReadingGraceMaxSec = 3600;
  static constexpr double kAfkThresholdMinSec = 120;
  static constexpr double kAfkThresholdMaxSec = 7200;
  // A page process that dies again this soon after the last death is not restarted by itself.
  static constexpr double kWebProcessRestartWindowSeconds = 30;

 private:
  WebViewEvents makeWebViewEvents();
  void createWebAppFeatures();
  void handleLoadFinished();
  void handleProvisionalLoadFailed(const LoadFailure& failure);
  // Looks after the load under way until it ends, giving up on it once it has gone
  // kLoadTimeoutSeconds without progress.
  void watchLoadProgress();
  void scheduleLoadCheck(double seconds);
  void checkLoadProgress();
  void giveUpStalledLoad();
  bool startFallbackLoad();
  void showLoadError(const std::string& reason);
  NavigationPolicy decideMainDocumentResponse(const MainDocumentResponse& response);
  void handleWebProcessTerminated();
  // The address a reload loads: the page's current one, else the last loaded, else the saved.
  Url reloadTarget() const;
  bool isOnFallbackServer(const Url& url) const;
  bool decidePrint(const PrintRequest& request);
  // The campus origin of the document the view shows now; nothing when it is not the campus.
  std::optional<WebOrigin> shownCampusOrigin() const;
  // Whether a failed load is one the campus depends on: the client's own load, or a navigation
  // to a campus origin; a page's navigation elsewhere that fails leaves everything as it is.
  bool isCampusLoadFailure(const LoadFailure& failure) const;
  LoadFailure explainedFailure(const LoadFailure& failure);
  void hideLoadingOverlay();
  void setActivityThresholds(const JsonValue& body);
  SettingsPanel::Hooks makeSettingsPanelHooks();
  void switchActivityMonitor(bool enabled);
  void pushNativeActivity(const NativeActivitySnapshot& snapshot);
  // Hides the page from the engine while nobody can see the screen.
  void followScreenState();
  // Starts the activity monitor held back at view load, once.
  void startMonitorAfterFirstLoad();

  Platform& platform_;
  AppConfig& config_;
  CampusOrigins campusOrigins_{config_};
  FrameRequesters frameRequesters_{campusOrigins_};
  MemberInteractions memberInteractions_{platform_.scheduler(), frameRequesters_};
  std::unique_ptr<ExternalLinkOpener> externalLinks_;
  std::unique_ptr<CampusNavigationPolicy> navigationPolicy_;
  MediaPermissions mediaPermissions_{platform_.dialogs(), platform_.scheduler(), config_,
                                     frameRequesters_};
  PageScriptDialogs scriptDialogs_{platform_.dialogs(), platform_.scheduler(), frameRequesters_};
  std::unique_ptr<WebView> webView_;
  std::unique_ptr<CampusWebAppFeatures> webAppFeatures_;
  Window* hostWindow_ = nullptr;
  std::optional<Url> lastLoadedURL_;
  // The last refusal of a campus server's certificate, until a page loads.
  std::optional<LoadFailure> refusedCertificate_;
  bool triedFallbackHost_ = false;
  bool pageReady_ = false;
  // A load the client started (loadCampus) has neither finished nor failed yet.
  bool campusLoadPending_ = false;
  // When the load under way last made progress (its start counts), on the scheduler's clock.
  double lastLoadProgress_ = 0;
  // One check of the load's progress is waiting on the scheduler.
  bool loadCheckScheduled_ = false;
  // The address on the saved server whose failure sent the client to the fallback server.
  std::optional<Url> replacedByFallback_;
  std::optional<double> lastWebProcessDeath_;
  std::unique_ptr<ActivityMonitor> activityMonitor_;
  std::unique_ptr<PageVisibility> pageVisibility_;
  bool monitorWaitsForFirstLoad_ = false;
  LaunchAtLoginManager launchAtLogin_;
  AlertQueue alerts_;
  SettingsPanel settingsPanel_;
  // Built with the web view, whose save dialogs it shares.
  std::unique_ptr<ImageSaving> imageSaving_;
  Lifetime lifetime_;
};

// "正在连接 <host> (room:<room>)…", the loading overlay's status line.
std::string loadingStatusText(const Url& url, const std::string& room);

// A threshold the page asked for (minutes) in seconds, kept within the bounds: the upper bound
// applies first and a NaN ends at the upper bound.
double boundedThresholdSeconds(double minutes, double lowerSec, double upperSec);

}  // namespace tilewick
