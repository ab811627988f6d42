#include "page/CampusWebViewController.h"

#include "base/MessageCatalogue.h"
#include "base/UnicodeText.h"
#include "page/CampusAddress.h"
#include "page/DeveloperTools.h"
#include "page/LoadFailureTexts.h"
#include "page/PagePayload.h"
#include "page/PageScriptResource.h"
#include "page/RenderingPath.h"

#include <cmath>
#include <utility>

namespace tilewick {
namespace {

bool isWebAddress(const Url& url) {
  const std::string scheme = url.scheme() ? asciiLowercase(*url.scheme()) : "";
  return scheme == "http" || scheme == "https";
}

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

double boundedThresholdSeconds(double minutes, double lowerSec, double upperSec) {
  const double seconds = minutes * 60;
  // std::fmin/fmax give the other operand for a NaN one.
  return std::fmax(std::fmin(seconds, upperSec), lowerSec);
}

std::string loadingStatusText(const Url& url, const std::string& room) {
  const std::string server = url.host().value_or(tr("云端园区"));
  // Translators: {1} is the campus server's host name, {2} the room.
  return tr("正在连接 {1} (room:{2})…", {server, room});
}

CampusWebViewController::CampusWebViewController(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config),
      externalLinks_(std::make_unique<ExternalLinkOpener>(platform.desktop(), platform.dialogs(),
                                                          platform.scheduler(), config)),
      activityMonitor_(
          std::make_unique<ActivityMonitor>(platform.scheduler(), platform.presenceProbes())),
      launchAtLogin_(platform.fileSystem(), platform.desktop()),
      alerts_(platform.dialogs()),
      settingsPanel_(config, launchAtLogin_, platform.presenceProbes(), makeSettingsPanelHooks()) {}

CampusWebViewController::~CampusWebViewController() = default;

void CampusWebViewController::buildWebView() {
  WebViewConfiguration configuration;
  configuration.userAgent = kUserAgent;
  configuration.userScript = std::string(pageScriptResource());
  configuration.messageHandlerName = "nativeApp";
  configuration.storageName = "tilewick";
  configuration.developerExtras = developerToolsEnabled(platform_.desktop());
  configuration.mediaPlaysWithoutGesture = true;
  const RenderingPath rendering = renderingPathFromEnvironment(platform_.graphicsStack());
  configuration.hardwareAcceleration = rendering.hardwareAcceleration;
  configuration.webGL = rendering.webGL;
  // One page, open all day, that never goes back: browser caches would only hold memory.
  configuration.singleDocumentCaches = true;
  // A ceiling for the long run, above what the page needs: the campus settles near 60 MiB in
  // the web process, so the engine starts dropping its caches at 100 MiB and collects garbage
  // at once past 150 MiB, where by default (a limit after the machine's memory) it waits
  // until a gigabyte.
  configuration.webProcessMemoryLimitMiB = 300;
  configuration.background = kRootBackground;
  configuration.loadingTitle = "Tilewick";
  configuration.errorTitle = tr("无法连接到像素园区服务器");
  configuration.retryButtonTitle = tr("重试连接");
  configuration.switchButtonTitle = tr("切换服务器 / 房间…");
  webView_ = platform_.createWebView(configuration);
  navigationPolicy_ = std::make_unique<CampusNavigationPolicy>(
      campusOrigins_, frameRequesters_, memberInteractions_, *externalLinks_, *webView_);
  createWebAppFeatures();
  imageSaving_ = std::make_unique<ImageSaving>(
      platform_.dialogs(), platform_.fileSystem(), alerts_, webAppFeatures_->saveDialogGate(),
      [this] { return hostWindow_ != nullptr; });
  webView_->setEvents(makeWebViewEvents());
  webView_->setLoadingStatusText(tr("正在连接云端像素园区…"));
  webView_->setLoadingOverlayVisible(true);
  webView_->setLoadingSpinnerRunning(true);
  webView_->setErrorOverlayVisible(false);
  followScreenState();
}

void CampusWebViewController::followScreenState() {
  pageVisibility_ = std::make_unique<PageVisibility>(platform_.screenState(), *webView_);
  pageVisibility_->start();
}

void CampusWebViewController::startFirstLoad() {
  activityMonitor_->onSnapshot = lifetime_.guard(
      [this](const NativeActivitySnapshot& snapshot) { pushNativeActivity(snapshot); });
  // Its first snapshots could not reach the page before it has loaded anyway; starting it
  // (the X display, the sound server, D-Bus) once the first load has settled keeps that work
  // off the way to the page.
  monitorWaitsForFirstLoad_ = config_.activityMonitorEnabled();
  loadCampus(buildCampusURL(config_));
}

void CampusWebViewController::startMonitorAfterFirstLoad() {
  if (!std::exchange(monitorWaitsForFirstLoad_, false)) return;
  if (config_.activityMonitorEnabled()) activityMonitor_->start();
}

WebViewEvents CampusWebViewController::makeWebViewEvents() {
  WebViewEvents events;
  events.onLoadFinished = lifetime_.guard([this] { handleLoadFinished(); });
  events.onProvisionalLoadFailed =
      lifetime_.guard([this](const LoadFailure& failure) { handleProvisionalLoadFailed(failure); });
  // The web view that calls this is owned by the page host, so it never outlives it.
  events.decideNavigationPolicy = [this](const NavigationAction& action) {
    return navigationPolicy_->decideNavigation(action);
  };
  events.onNewWindowRequested = lifetime_.guard([this](const NavigationAction& action) {
    navigationPolicy_->handleNewWindowRequest(action);
  });
  events.onMediaPermissionRequested =
      lifetime_.guard([this](const MediaPermissionRequest& request, std::function<void(bool)> answer) {
        mediaPermissions_.decide(request, std::move(answer));
      });
  events.onScriptDialog = [this](const ScriptDialogRequest& request) {
    return scriptDialogs_.run(request);
  };
  events.decidePrint = [this](const PrintRequest& request) { return decidePrint(request); };
  events.onMemberInteraction = lifetime_.guard([this](const MemberInteraction& interaction) {
    memberInteractions_.record(interaction, webView_->documentUrl());
  });
  events.onScriptMessage =
      lifetime_.guard([this](const ScriptMessage& message) { handlePageMessage(message); });
  events.onRetryTapped = lifetime_.guard([this] { handleRetryTapped(); });
  events.onSwitchServerTapped = lifetime_.guard([this] { handleSwitchServerTapped(); });
  if (webAppFeatures_) webAppFeatures_->addEventHandlers(events);
  events.decideMainDocumentResponse = [this](const MainDocumentResponse& response) {
    return decideMainDocumentResponse(response);
  };
  events.onCommittedLoadFailed =
      lifetime_.guard([this](const LoadFailure& failure) { handleProvisionalLoadFailed(failure); });
  events.onWebProcessTerminated = lifetime_.guard([this] { handleWebProcessTerminated(); });
  events.onLoadProgress =
      lifetime_.guard([this] { lastLoadProgress_ = platform_.scheduler().now(); });
  return events;
}

void CampusWebViewController::loadCampus(const Url& url) {
  if (!webView_) return;
  auto defaultServer = Url::parse(config_.defaultServerURL());
  std::optional<std::string> defaultHost = defaultServer ? defaultServer->host() : std::nullopt;
  if (url.host() == defaultHost) triedFallbackHost_ = false;
  if (!isOnFallbackServer(url)) replacedByFallback_.reset();
  lastLoadedURL_ = url;
  campusLoadPending_ = true;
  if (webAppFeatures_) webAppFeatures_->updateNotificationOrigins();
  webView_->setErrorOverlayVisible(false);
  webView_->setLoadingOverlayOpacity(1.0);
  webView_->setLoadingOverlayVisible(true);
  webView_->setLoadingSpinnerRunning(true);
  webView_->setLoadingStatusText(loadingStatusText(url, config_.roomID()));
  webView_->load(url.toString());
  watchLoadProgress();
}

void CampusWebViewController::watchLoadProgress() {
  lastLoadProgress_ = platform_.scheduler().now();
  if (!loadCheckScheduled_) scheduleLoadCheck(kLoadTimeoutSeconds);
}

void CampusWebViewController::scheduleLoadCheck(double seconds) {
  loadCheckScheduled_ = true;
  platform_.scheduler().postAfter(seconds, lifetime_.guard([this] {
    loadCheckScheduled_ = false;
    checkLoadProgress();
  }));
}

// One check waits at a time, however often the load reports progress: each check looks at
// how long the load has been quiet and waits for the rest of the timeout if it is not over.
void CampusWebViewController::checkLoadProgress() {
  if (!campusLoadPending_) return;
  const double quiet = platform_.scheduler().now() - lastLoadProgress_;
  if (quiet < kLoadTimeoutSeconds) {
    scheduleLoadCheck(kLoadTimeoutSeconds - quiet);
    return;
  }
  giveUpStalledLoad();
}

// A server that never answers and one that stops half-way through the page (an overloaded
// proxy) leave the member equally without a campus: both fail like any other load.
void CampusWebViewController::giveUpStalledLoad() {
  webView_->stopLoading();
  handleProvisionalLoadFailed(
      LoadFailure{kLoadTimedOutCode, "The load made no progress in time.", LoadFailureKind::TimedOut});
}

void CampusWebViewController::reloadCampus() {
  if (!webView_) return;
  loadCampus(reloadTarget());
}

// The engine shows an empty page ("about:blank") in place of an address it refused to load;
// reloading that would show nothing, so only a web address counts as the page's own.
Url CampusWebViewController::reloadTarget() const {
  if (auto current = webView_ ? webView_->currentUrl() : std::nullopt) {
    auto url = Url::parse(*current);
    if (url && isWebAddress(*url)) return *url;
  }
  if (lastLoadedURL_) return *lastLoadedURL_;
  return buildCampusURL(config_);
}

bool CampusWebViewController::isOnFallbackServer(const Url& url) const {
  auto fallback = Url::parse(config_.fallbackServerURL());
  return fallback && fallback->host() && url.host() == fallback->host() &&
         url.port() == fallback->port() && url.scheme() == fallback->scheme();
}

void CampusWebViewController::clickElementById(const std::string& id) {
  sendPageCall("(() => {\n  const el = document.getElementById('" + id +
           "');\n  if (!el) return;\n  if ('" + id +
           "' !== 'btnBuilderToggle') {\n    window.__closeAllModals?.('" + id +
           "');\n  }\n  el.click();\n})();");
}

void CampusWebViewController::syncMiniWindowState(bool isMini, bool pinned) {
  sendPageCall("window.__setNativeMiniWindow?.(" + boolText(isMini) + ", " + boolText(pinned) + ");");
}

void CampusWebViewController::setFullScreenState(bool full) {
  sendPageCall("window.__setMacOSFullScreen && window.__setMacOSFullScreen(" + boolText(full) + ")");
}

// A retry after the fallback server failed as well starts again from the saved server, which
// may be back by now; the fallback is then tried once more if it is not.
void CampusWebViewController::handleRetryTapped() {
  if (!webView_) return;
  Url target = reloadTarget();
  if (replacedByFallback_ && isOnFallbackServer(target)) {
    target = target.withOrigin(*replacedByFallback_);
  }
  loadCampus(target);
}

void CampusWebViewController::handleSwitchServerTapped() {
  if (onSwitchServerRequested) onSwitchServerRequested();
}

void CampusWebViewController::createWebAppFeatures() {
  CampusWebAppFeatures::Hooks hooks;
  // The features live in the page host and go with it.
  hooks.sendPageCall = [this](const std::string& script) { sendPageCall(script); };
  hooks.hostWindow = [this] { return hostWindow_; };
  hooks.showAlert = [this](AlertDescription alert) { alerts_.show(std::move(alert)); };
  webAppFeatures_ = std::make_unique<CampusWebAppFeatures>(
      platform_, *webView_, campusOrigins_, frameRequesters_, memberInteractions_, std::move(hooks));
}

void CampusWebViewController::repaintPage() {
  if (webView_) webView_->repaint();
}

// Decided when the call is made, against the document shown at that moment; the engine checks
// the origin again when the script runs, so a navigation in between cannot catch the call.
void CampusWebViewController::sendPageCall(const std::string& script) {
  if (auto origin = shownCampusOrigin()) {
    webView_->evaluateScriptInOrigin(script, origin->toString());
  }
}

void CampusWebViewController::sendPageCall(const PageFunctionCall& call) {
  if (auto origin = shownCampusOrigin()) {
    webView_->callPageFunctionInOrigin(call, origin->toString());
  }
}

std::optional<WebOrigin> CampusWebViewController::shownCampusOrigin() const {
  const std::optional<std::string> document = webView_ ? webView_->documentUrl() : std::nullopt;
  if (!document) return std::nullopt;
  return campusOrigins_.campusOriginOf(*document);
}

// Snapshots before the first finished load are dropped, not queued: the page could not take
// them yet, and the next one follows within a second.
void CampusWebViewController::pushNativeActivity(const NativeActivitySnapshot& snapshot) {
  if (!pageReady_ || !webView_) return;
  if (auto call = nativeActivityPageCall(snapshot)) sendPageCall(*call);
}

void CampusWebViewController::handleLoadFinished() {
  refusedCertificate_.reset();
  pageReady_ = true;
  campusLoadPending_ = false;
  webView_->setErrorOverlayVisible(false);
  if (hostWindow_) setFullScreenState(hostWindow_->isFullScreen());
  if (onPageFinished) onPageFinished();
  if (webAppFeatures_) webAppFeatures_->pushNativeCapabilities();
  settingsPanel_.handlePageFinished();
  startMonitorAfterFirstLoad();
  webView_->fadeOutLoadingOverlay(kOverlayFadeSeconds, lifetime_.guard([this] {
    platform_.scheduler().post(lifetime_.guard([this] { hideLoadingOverlay(); }));
  }));
}

// Failures before and after the document began to arrive take the same path: a page cut off
// half-way is no more usable than one that never came.
void CampusWebViewController::handleProvisionalLoadFailed(const LoadFailure& failure) {
  if (failure.code == kLoadCancelledCode || failure.kind == LoadFailureKind::Cancelled) return;
  // A navigation the client refused: the document that was there stays as it was.
  if (navigationPolicy_ && navigationPolicy_->takeRefusal(failure)) return;
  if (failure.kind == LoadFailureKind::BecameDownload) {
    // The address was a file, not a page: the page that was there stays, uncovered.
    if (std::exchange(campusLoadPending_, false)) hideLoadingOverlay();
    return;
  }
  if (!isCampusLoadFailure(failure)) return;
  campusLoadPending_ = false;
  const LoadFailure explained = explainedFailure(failure);
  // A certificate that is not accepted is no outage: another server would not make the
  // campus any safer, and an https campus must never continue over plain http.
  if (explained.kind != LoadFailureKind::CertificateRejected && startFallbackLoad()) return;
  showLoadError(loadFailureText(explained));
}

// The engine tells why it refused a server's certificate only the first time: a retry of the
// same server may fail with no reason given. Such a failure is that refusal again, and the
// member is told so rather than "failed to load".
LoadFailure CampusWebViewController::explainedFailure(const LoadFailure& failure) {
  const std::optional<WebOrigin> origin = failure.url ? webOriginOf(*failure.url) : std::nullopt;
  if (failure.kind == LoadFailureKind::CertificateRejected) {
    refusedCertificate_ = origin ? std::optional(failure) : std::nullopt;
    return failure;
  }
  if (failure.kind == LoadFailureKind::Other && refusedCertificate_ && origin &&
      webOriginOf(*refusedCertificate_->url) == origin) {
    LoadFailure again = *refusedCertificate_;
    again.url = failure.url;
    return again;
  }
  return failure;
}

bool CampusWebViewController::isCampusLoadFailure(const LoadFailure& failure) const {
  return campusLoadPending_ || !failure.url || campusOrigins_.contains(*failure.url);
}

void CampusWebViewController::hideLoadingOverlay() {
  webView_->setLoadingOverlayVisible(false);
  webView_->setLoadingSpinnerRunning(false);
}

void CampusWebViewController::showLoadError(const std::string& reason) {
  campusLoadPending_ = false;
  hideLoadingOverlay();
  std::string address = lastLoadedURL_ ? lastLoadedURL_->toString() : config_.serverURL();
  webView_->setErrorMessage(reason + "\n" + tr("当前地址：{1}", {address}));
  webView_->setErrorOverlayVisible(true);
  startMonitorAfterFirstLoad();
}

// A campus server that answers its page with a server error (a proxy's 502 or 503 page) has
// not served the campus: the load counts as failed.
NavigationPolicy CampusWebViewController::decideMainDocumentResponse(
    const MainDocumentResponse& response) {
  if (navigationPolicy_->decideTopDocument(response, campusLoadPending_) ==
      NavigationPolicy::Cancel) {
    return NavigationPolicy::Cancel;
  }
  const bool serverError = response.httpStatus >= 500 && response.httpStatus <= 599;
  if (serverError && campusOrigins_.contains(response.url)) return NavigationPolicy::Cancel;
  return NavigationPolicy::Allow;
}

// The page comes back at once after its process died; a second death soon after shows the
// error instead, so a page that kills its process every time does not restart for ever.
void CampusWebViewController::handleWebProcessTerminated() {
  if (!webView_) return;
  const double now = platform_.scheduler().now();
  const bool diedRecently =
      lastWebProcessDeath_ && now - *lastWebProcessDeath_ < kWebProcessRestartWindowSeconds;
  lastWebProcessDeath_ = now;
  if (diedRecently) {
    showLoadError(tr(kWebProcessDiedText));
    return;
  }
  reloadCampus();
}

// Tries the fallback server once for a load on the default server, keeping path, query and
// fragment so that room, map and position stay the same. An https campus never continues over
// plain http, whatever the failure: the engine does not always say that a refused certificate
// was the cause (a retry of a refused server may fail as a plain network error).
bool CampusWebViewController::startFallbackLoad() {
  if (triedFallbackHost_ || !lastLoadedURL_ || !lastLoadedURL_->host()) return false;
  auto defaultServer = Url::parse(config_.defaultServerURL());
  if (!defaultServer || defaultServer->host() != lastLoadedURL_->host()) return false;
  auto fallbackServer = Url::parse(config_.fallbackServerURL());
  if (!fallbackServer) return false;
  if (lastLoadedURL_->scheme() == "https" && fallbackServer->scheme() != "https") return false;
  const Url replaced = *lastLoadedURL_;
  loadCampus(lastLoadedURL_->withOrigin(*fallbackServer));
  // After the load: a fallback on the default server's host must not clear its own mark.
  triedFallbackHost_ = true;
  replacedByFallback_ = replaced;
  return true;
}

// Printing belongs to the campus's top document, on the member's click or key.
bool CampusWebViewController::decidePrint(const PrintRequest& request) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (!request.asker) return false;
  const RequestingDocument asker =
      frameRequesters_.fromOrigin(request.asker->origin, request.asker->topFrame);
  return decideFramePower(FramePower::Print, asker.requester, request.asker->userActivation) ==
         PowerAnswer::Grant;
}

SettingsPanel::Hooks CampusWebViewController::makeSettingsPanelHooks() {
  SettingsPanel::Hooks hooks;
  // The panel lives in the page host and goes with it.
  hooks.pageReady = [this] { return pageReady_ && webView_; };
  hooks.sendPageCall = [this](const std::string& script) { sendPageCall(script); };
  hooks.pinChanged = [this](bool pinned) {
    if (onAlwaysOnTopRequested) onAlwaysOnTopRequested(pinned);
  };
  hooks.miniOpacityChanged = [this] {
    if (onMiniOpacityChanged) onMiniOpacityChanged();
  };
  hooks.activityMonitorSwitched = [this](bool enabled) { switchActivityMonitor(enabled); };
  hooks.campusAddressChanged = [this] { loadCampus(buildCampusURL(config_)); };
  return hooks;
}

// The member's choice replaces the start held back for the first load.
void CampusWebViewController::switchActivityMonitor(bool enabled) {
  monitorWaitsForFirstLoad_ = false;
  if (enabled) {
    activityMonitor_->start();
  } else {
    activityMonitor_->stop();
  }
}

void CampusWebViewController::handlePageMessage(const ScriptMessage& message) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (message.handlerName != "nativeApp") return;
  // Only the campus's top document drives the client: the relay that posts lives in the top
  // frame alone, and both the document it read and the one shown now must be the campus.
  if (!campusOrigins_.contains(message.senderUrl) || !campusOrigins_.contains(message.documentUrl)) return;
  const JsonValue& body = message.body;
  if (!body.is_object()) return;
  auto type = textMember(body, "type");
  if (!type) return;

  if (*type == "copy") {
    if (auto text = textMember(body, "text")) platform_.desktop().copyTextToClipboard(*text);
  } else if (*type == "saveImage") {
    auto filename = textMember(body, "filename");
    auto dataUrl = textMember(body, "dataUrl");
    if (filename && dataUrl && imageSaving_) imageSaving_->saveDataURLImage(*filename, *dataUrl);
  } else if (*type == "dragWindow") {
    if (hostWindow_ && webView_) webView_->beginWindowDragFromPress();
  } else if (*type == "zoomWindow") {
    if (hostWindow_) hostWindow_->toggleMaximized();
  } else if (*type == "setMiniMode") {
    if (onMiniModeRequested) {
      onMiniModeRequested(pageFlagMember(body, "enabled").value_or(false),
                          pageFlagMember(body, "pinned").value_or(true));
    }
  } else if (*type == "setAlwaysOnTop") {
    if (onAlwaysOnTopRequested) {
      onAlwaysOnTopRequested(pageFlagMember(body, "pinned").value_or(true));
    }
  } else if (*type == "setActivityThresholds") {
    setActivityThresholds(body);
  } else if (*type == "requestNativePrefs") {
    settingsPanel_.pushNativePrefs();
  } else if (*type == "updateNativePrefs") {
    if (const JsonValue* patch = objectMember(body, "patch")) {
      settingsPanel_.applyNativePrefsPatch(*patch);
    }
  } else if (*type == "resetMiniPosition") {
    if (onResetMiniRequested) onResetMiniRequested();
  } else if (*type == "openAccessibilitySettings") {
    launchAtLogin_.openAccessibilitySettings();
  } else if (*type == "reloadCampus") {
    reloadCampus();
  }
}

// The new values take effect at the monitor's next sample and last for this process only.
void CampusWebViewController::setActivityThresholds(const JsonValue& body) {
  if (auto minutes = pageNumberMember(body, "readingMin")) {
    activityMonitor_->readingGraceSec =
        boundedThresholdSeconds(*minutes, kReadingGraceMinSec, kReadingGraceMaxSec);
  }
  if (auto minutes = pageNumberMember(body, "afkMin")) {
    activityMonitor_->afkThresholdSec =
        boundedThresholdSeconds(*minutes, kAfkThresholdMinSec, kAfkThresholdMaxSec);
  }
}

}  // namespace tilewick
