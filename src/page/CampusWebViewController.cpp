#include "page/CampusWebViewController.h"

#include "page/PageScriptResource.h"

namespace tilewick {
namespace {

const Color kRootBackground{0.176, 0.169, 0.263, 1.0};

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string loadingStatusText(const Url& url, const std::string& room) {
  return "正在连接 " + url.host().value_or("云端园区") + " (room:" + room + ")…";
}

CampusWebViewController::CampusWebViewController(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config),
      activityMonitor_(
          std::make_unique<ActivityMonitor>(platform.scheduler(), platform.presenceProbes())) {}

CampusWebViewController::~CampusWebViewController() = default;

void CampusWebViewController::loadView() {
  WebViewConfiguration configuration;
  configuration.userAgent = kUserAgent;
  configuration.userScript = std::string(pageScriptResource());
  configuration.messageHandlerName = "nativeApp";
  configuration.storageName = "tilewick";
  configuration.developerExtras = true;
  configuration.mediaPlaysWithoutGesture = true;
  configuration.background = kRootBackground;
  configuration.loadingTitle = "Tilewick";
  configuration.errorTitle = "无法连接到像素园区服务器";
  configuration.retryButtonTitle = "重试连接";
  configuration.switchButtonTitle = "切换服务器 / 房间…";
  webView_ = platform_.createWebView(configuration);
  webView_->setEvents(makeWebViewEvents());
  webView_->setLoadingStatusText("正在连接云端像素园区…");
  webView_->setLoadingOverlayVisible(true);
  webView_->setLoadingSpinnerRunning(true);
  webView_->setErrorOverlayVisible(false);
}

void CampusWebViewController::viewDidLoad() {
  activityMonitor_->onSnapshot = lifetime_.guard(
      [this](const NativeActivitySnapshot& snapshot) { pushNativeActivity(snapshot); });
  if (config_.activityMonitorEnabled()) activityMonitor_->start();
  loadCampus(config_.buildCampusURL());
}

WebViewEvents CampusWebViewController::makeWebViewEvents() {
  WebViewEvents events;
  events.onLoadFinished = lifetime_.guard([this] { handleLoadFinished(); });
  events.onProvisionalLoadFailed =
      lifetime_.guard([this](const LoadFailure& failure) { handleProvisionalLoadFailed(failure); });
  // The web view that calls this is owned by the page host, so it never outlives it.
  events.decideNavigationPolicy = [this](const NavigationAction& action) {
    return decideNavigationPolicy(action);
  };
  events.onNewWindowRequested = lifetime_.guard(
      [this](const std::optional<std::string>& url) { handleNewWindowRequest(url); });
  events.onScriptMessage =
      lifetime_.guard([this](const ScriptMessage& message) { handleScriptMessage(message); });
  events.onRetryTapped = lifetime_.guard([this] { handleRetryTapped(); });
  events.onSwitchServerTapped = lifetime_.guard([this] { handleSwitchServerTapped(); });
  return events;
}

void CampusWebViewController::loadCampus(const Url& url) {
  if (!webView_) return;
  auto defaultServer = Url::parse(config_.defaultServerURL());
  std::optional<std::string> defaultHost = defaultServer ? defaultServer->host() : std::nullopt;
  if (url.host() == defaultHost) triedFallbackHost_ = false;
  lastLoadedURL_ = url;
  webView_->setErrorOverlayVisible(false);
  webView_->setLoadingOverlayOpacity(1.0);
  webView_->setLoadingOverlayVisible(true);
  webView_->setLoadingSpinnerRunning(true);
  webView_->setLoadingStatusText(loadingStatusText(url, config_.roomID()));
  webView_->load(url.toString(), kLoadTimeoutSeconds);
}

void CampusWebViewController::reloadCampus() {
  if (!webView_) return;
  if (auto current = webView_->currentUrl()) {
    if (auto url = Url::parse(*current)) {
      loadCampus(*url);
      return;
    }
  }
  if (lastLoadedURL_) {
    loadCampus(*lastLoadedURL_);
    return;
  }
  loadCampus(config_.buildCampusURL());
}

void CampusWebViewController::clickElementById(const std::string& id) {
  evaluate("(() => {\n  const el = document.getElementById('" + id +
           "');\n  if (!el) return;\n  if ('" + id +
           "' !== 'btnBuilderToggle') {\n    window.__closeAllModals?.('" + id +
           "');\n  }\n  el.click();\n})();");
}

void CampusWebViewController::syncMiniWindowState(bool isMini, bool pinned) {
  evaluate("window.__setNativeMiniWindow?.(" + boolText(isMini) + ", " + boolText(pinned) + ");");
}

void CampusWebViewController::setFullScreenState(bool full) {
  evaluate("window.__setMacOSFullScreen && window.__setMacOSFullScreen(" + boolText(full) + ")");
}

void CampusWebViewController::handleRetryTapped() { reloadCampus(); }

void CampusWebViewController::handleSwitchServerTapped() {
  if (onSwitchServerRequested) onSwitchServerRequested();
}

void CampusWebViewController::evaluate(const std::string& script) {
  if (!webView_) return;
  webView_->evaluateScript(script);
}

// Snapshots before the first finished load are dropped, not queued: the page could not take
// them yet, and the next one follows within a second.
void CampusWebViewController::pushNativeActivity(const NativeActivitySnapshot& snapshot) {
  if (!pageReady_ || !webView_) return;
  if (auto call = nativeActivityPageCall(snapshot)) webView_->evaluateScript(*call);
}

void CampusWebViewController::handleLoadFinished() {
  pageReady_ = true;
  webView_->setErrorOverlayVisible(false);
  if (hostWindow_) setFullScreenState(hostWindow_->isFullScreen());
  if (onPageFinished) onPageFinished();
  webView_->fadeOutLoadingOverlay(kOverlayFadeSeconds, lifetime_.guard([this] {
    platform_.scheduler().post(lifetime_.guard([this] {
      webView_->setLoadingOverlayVisible(false);
      webView_->setLoadingSpinnerRunning(false);
    }));
  }));
}

void CampusWebViewController::handleProvisionalLoadFailed(const LoadFailure& failure) {
  if (failure.code == kLoadCancelledCode) return;
  if (startFallbackLoad()) return;
  webView_->setLoadingOverlayVisible(false);
  webView_->setLoadingSpinnerRunning(false);
  std::string address = lastLoadedURL_ ? lastLoadedURL_->toString() : config_.serverURL();
  webView_->setErrorMessage(failure.description + "\n当前地址：" + address);
  webView_->setErrorOverlayVisible(true);
}

// Tries the fallback server once for a load on the default server, keeping path, query and
// fragment so that room, map and position stay the same.
bool CampusWebViewController::startFallbackLoad() {
  if (triedFallbackHost_ || !lastLoadedURL_ || !lastLoadedURL_->host()) return false;
  auto defaultServer = Url::parse(config_.defaultServerURL());
  if (!defaultServer || defaultServer->host() != lastLoadedURL_->host()) return false;
  auto fallbackServer = Url::parse(config_.fallbackServerURL());
  if (!fallbackServer) return false;
  triedFallbackHost_ = true;
  loadCampus(lastLoadedURL_->withOrigin(*fallbackServer));
  return true;
}

NavigationPolicy CampusWebViewController::decideNavigationPolicy(const NavigationAction& action) {
  if (!action.url) return NavigationPolicy::Allow;
  if (action.type != NavigationType::LinkActivated) return NavigationPolicy::Allow;
  auto target = Url::parse(*action.url);
  if (!target || !target->host()) return NavigationPolicy::Allow;
  auto server = Url::parse(config_.serverURL());
  if (!server || !server->host()) return NavigationPolicy::Allow;
  if (target->host() == server->host()) return NavigationPolicy::Allow;
  platform_.desktop().openInDefaultHandler(*action.url);
  return NavigationPolicy::Cancel;
}

void CampusWebViewController::handleNewWindowRequest(const std::optional<std::string>& url) {
  if (url) platform_.desktop().openInDefaultHandler(*url);
}

void CampusWebViewController::handleScriptMessage(const ScriptMessage&) {
  // Page messages are dispatched by the bridge; until it is wired they change nothing.
}

}  // namespace tilewick
