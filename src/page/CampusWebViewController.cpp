#include "page/CampusWebViewController.h"

#include "page/DataUrl.h"
#include "page/PageScriptResource.h"
#include "page/RenderingPath.h"
#include "platform/UnicodeText.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace tilewick {
namespace {

// The address's scheme in lower case ("" without one).
std::string schemeOf(const Url& url) { return url.scheme() ? asciiLowercase(*url.scheme()) : ""; }

bool isWebAddress(const Url& url) {
  const std::string scheme = schemeOf(url);
  return scheme == "http" || scheme == "https";
}

// The last part of a path: the file's own name.
std::string_view fileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string boolText(bool value) { return value ? "true" : "false"; }

// The host of an address in lower case; nothing when it has none.
std::optional<std::string> hostOf(const std::string& address) {
  auto url = Url::parse(address);
  if (!url || !url->host() || url->host()->empty()) return std::nullopt;
  return asciiLowercase(*url->host());
}

const char* const kScriptDialogTitle = "Tilewick";

}  // namespace

double boundedThresholdSeconds(double minutes, double lowerSec, double upperSec) {
  const double seconds = minutes * 60;
  // std::fmin/fmax give the other operand for a NaN one.
  return std::fmax(std::fmin(seconds, upperSec), lowerSec);
}

bool isBrowserAddress(const std::string& url) {
  auto parsed = Url::parse(url);
  if (!parsed) return false;
  return isWebAddress(*parsed) || schemeOf(*parsed) == "mailto";
}

const char* const kWebProcessDiedText = "页面进程接连意外退出（可能是内存不足），已停止自动重新载入。";

std::string loadFailureText(const LoadFailure& failure) {
  switch (failure.kind) {
    case LoadFailureKind::TimedOut:
      return "连接超时：服务器没有及时回应。";
    case LoadFailureKind::CannotConnect:
      return "无法连接到服务器，请检查网络连接和服务器地址。";
    case LoadFailureKind::AddressNotAllowed:
      return "这个地址不允许访问（端口或协议被禁止），请换一个服务器地址。";
    case LoadFailureKind::ServerError:
      return "服务器出错（HTTP " + std::to_string(failure.httpStatus) + "），请稍后重试。";
    case LoadFailureKind::CutOff:
      return "服务器的回应中途中断，页面没有完整载入。";
    case LoadFailureKind::Cancelled:
    case LoadFailureKind::Other:
      break;
  }
  return "页面载入失败，请重试。";
}

std::string pngSavePath(const std::string& chosenPath) {
  constexpr std::string_view suffix = ".png";
  const std::string_view name = fileNameOf(chosenPath);
  if (name.size() > suffix.size() &&
      asciiLowercase(std::string(name.substr(name.size() - suffix.size()))) == suffix) {
    return chosenPath;
  }
  return chosenPath + std::string(suffix);
}

std::string loadingStatusText(const Url& url, const std::string& room) {
  return "正在连接 " + url.host().value_or("云端园区") + " (room:" + room + ")…";
}

CampusWebViewController::CampusWebViewController(Platform& platform, AppConfig& config)
    : platform_(platform), config_(config),
      activityMonitor_(
          std::make_unique<ActivityMonitor>(platform.scheduler(), platform.presenceProbes())),
      launchAtLogin_(platform.fileSystem(), platform.desktop()) {}

CampusWebViewController::~CampusWebViewController() = default;

void CampusWebViewController::loadView() {
  WebViewConfiguration configuration;
  configuration.userAgent = kUserAgent;
  configuration.userScript = std::string(pageScriptResource());
  configuration.messageHandlerName = "nativeApp";
  configuration.storageName = "tilewick";
  configuration.developerExtras = true;
  configuration.mediaPlaysWithoutGesture = true;
  configuration.hardwareAcceleration =
      renderingPathFromEnvironment(platform_.graphicsStack()).hardwareAcceleration;
  configuration.background = kRootBackground;
  configuration.loadingTitle = "Tilewick";
  configuration.errorTitle = "无法连接到像素园区服务器";
  configuration.retryButtonTitle = "重试连接";
  configuration.switchButtonTitle = "切换服务器 / 房间…";
  webView_ = platform_.createWebView(configuration);
  createWebAppFeatures();
  webView_->setEvents(makeWebViewEvents());
  webView_->setLoadingStatusText("正在连接云端像素园区…");
  webView_->setLoadingOverlayVisible(true);
  webView_->setLoadingSpinnerRunning(true);
  webView_->setErrorOverlayVisible(false);
  followScreenState();
}

void CampusWebViewController::followScreenState() {
  pageVisibility_ = std::make_unique<PageVisibility>(platform_.screenState(), *webView_);
  pageVisibility_->start();
}

void CampusWebViewController::viewDidLoad() {
  activityMonitor_->onSnapshot = lifetime_.guard(
      [this](const NativeActivitySnapshot& snapshot) { pushNativeActivity(snapshot); });
  // Its first snapshots could not reach the page before it has loaded anyway; starting it
  // (the X display, the sound server, D-Bus) once the first load has settled keeps that work
  // off the way to the page.
  monitorWaitsForFirstLoad_ = config_.activityMonitorEnabled();
  loadCampus(config_.buildCampusURL());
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
    return decideNavigationPolicy(action);
  };
  events.onNewWindowRequested = lifetime_.guard(
      [this](const std::optional<std::string>& url) { handleNewWindowRequest(url); });
  events.decideMediaPermission = [this](const MediaPermissionRequest& request) {
    return decideMediaPermission(request);
  };
  events.onScriptDialog = [this](const ScriptDialogRequest& request) {
    return runScriptDialog(request);
  };
  events.onScriptMessage =
      lifetime_.guard([this](const ScriptMessage& message) { userContentController(message); });
  events.onRetryTapped = lifetime_.guard([this] { handleRetryTapped(); });
  events.onSwitchServerTapped = lifetime_.guard([this] { handleSwitchServerTapped(); });
  if (webAppFeatures_) webAppFeatures_->addEventHandlers(events);
  events.decideMainDocumentResponse = [this](const MainDocumentResponse& response) {
    return decideMainDocumentResponse(response);
  };
  events.onCommittedLoadFailed =
      lifetime_.guard([this](const LoadFailure& failure) { handleProvisionalLoadFailed(failure); });
  events.onWebProcessTerminated = lifetime_.guard([this] { handleWebProcessTerminated(); });
  return events;
}

void CampusWebViewController::loadCampus(const Url& url) {
  if (!webView_) return;
  auto defaultServer = Url::parse(config_.defaultServerURL());
  std::optional<std::string> defaultHost = defaultServer ? defaultServer->host() : std::nullopt;
  if (url.host() == defaultHost) triedFallbackHost_ = false;
  if (!isOnFallbackServer(url)) replacedByFallback_.reset();
  lastLoadedURL_ = url;
  if (webAppFeatures_) webAppFeatures_->updateNotificationOrigins(url.toString());
  webView_->setErrorOverlayVisible(false);
  webView_->setLoadingOverlayOpacity(1.0);
  webView_->setLoadingOverlayVisible(true);
  webView_->setLoadingSpinnerRunning(true);
  webView_->setLoadingStatusText(loadingStatusText(url, config_.roomID()));
  webView_->load(url.toString(), kLoadTimeoutSeconds);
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
  return config_.buildCampusURL();
}

bool CampusWebViewController::isOnFallbackServer(const Url& url) const {
  auto fallback = Url::parse(config_.fallbackServerURL());
  return fallback && fallback->host() && url.host() == fallback->host() &&
         url.port() == fallback->port() && url.scheme() == fallback->scheme();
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
  hooks.isCampusDocument = [this](const std::string& documentUrl) {
    return isCampusDocument(documentUrl);
  };
  hooks.hostWindow = [this] { return hostWindow_; };
  webAppFeatures_ =
      std::make_unique<CampusWebAppFeatures>(platform_, config_, *webView_, std::move(hooks));
}

void CampusWebViewController::repaintPage() {
  if (webView_) webView_->repaint();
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
  if (webAppFeatures_) webAppFeatures_->pushNativeCapabilities();
  if (settingsUnsavedMessage_) reportSettingsUnsaved(*settingsUnsavedMessage_);
  startMonitorAfterFirstLoad();
  webView_->fadeOutLoadingOverlay(kOverlayFadeSeconds, lifetime_.guard([this] {
    platform_.scheduler().post(lifetime_.guard([this] {
      webView_->setLoadingOverlayVisible(false);
      webView_->setLoadingSpinnerRunning(false);
    }));
  }));
}

// Failures before and after the document began to arrive take the same path: a page cut off
// half-way is no more usable than one that never came.
void CampusWebViewController::handleProvisionalLoadFailed(const LoadFailure& failure) {
  if (failure.code == kLoadCancelledCode || failure.kind == LoadFailureKind::Cancelled) return;
  if (startFallbackLoad()) return;
  showLoadError(loadFailureText(failure));
}

void CampusWebViewController::showLoadError(const std::string& reason) {
  webView_->setLoadingOverlayVisible(false);
  webView_->setLoadingSpinnerRunning(false);
  std::string address = lastLoadedURL_ ? lastLoadedURL_->toString() : config_.serverURL();
  webView_->setErrorMessage(reason + "\n当前地址：" + address);
  webView_->setErrorOverlayVisible(true);
  startMonitorAfterFirstLoad();
}

// A campus server that answers its page with a server error (a proxy's 502 or 503 page) has
// not served the campus: the load counts as failed.
NavigationPolicy CampusWebViewController::decideMainDocumentResponse(
    const MainDocumentResponse& response) {
  const bool serverError = response.httpStatus >= 500 && response.httpStatus <= 599;
  if (serverError && isCampusDocument(response.url)) return NavigationPolicy::Cancel;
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
    showLoadError(kWebProcessDiedText);
    return;
  }
  reloadCampus();
}

// Tries the fallback server once for a load on the default server, keeping path, query and
// fragment so that room, map and position stay the same.
bool CampusWebViewController::startFallbackLoad() {
  if (triedFallbackHost_ || !lastLoadedURL_ || !lastLoadedURL_->host()) return false;
  auto defaultServer = Url::parse(config_.defaultServerURL());
  if (!defaultServer || defaultServer->host() != lastLoadedURL_->host()) return false;
  auto fallbackServer = Url::parse(config_.fallbackServerURL());
  if (!fallbackServer) return false;
  const Url replaced = *lastLoadedURL_;
  loadCampus(lastLoadedURL_->withOrigin(*fallbackServer));
  // After the load: a fallback on the default server's host must not clear its own mark.
  triedFallbackHost_ = true;
  replacedByFallback_ = replaced;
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
  openInBrowser(*action.url);
  return NavigationPolicy::Cancel;
}

void CampusWebViewController::handleNewWindowRequest(const std::optional<std::string>& url) {
  if (url) openInBrowser(*url);
}

// Only web and mail addresses leave for the user's default handler: a page must not start
// whatever program claims some other scheme.
void CampusWebViewController::openInBrowser(const std::string& url) {
  if (isBrowserAddress(url)) platform_.desktop().openInDefaultHandler(url);
}

bool CampusWebViewController::isCampusDocument(const std::string& documentUrl) const {
  auto host = hostOf(documentUrl);
  if (!host) return false;
  for (const std::string& server :
       {config_.serverURL(), config_.defaultServerURL(), config_.fallbackServerURL()}) {
    if (hostOf(server) == host) return true;
  }
  return false;
}

// Camera and microphone go to the campus only; the desktop's own device prompt still applies.
bool CampusWebViewController::decideMediaPermission(const MediaPermissionRequest& request) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  return isCampusDocument(request.documentUrl);
}

ScriptDialogAnswer CampusWebViewController::runScriptDialog(const ScriptDialogRequest& request) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  AlertDescription alert;
  alert.title = kScriptDialogTitle;
  alert.messageText = kScriptDialogTitle;
  alert.informativeText = request.message;
  if (request.kind == ScriptDialogKind::Alert) {
    alert.buttons = {"好"};
    alert.cancelButton = 0;
  } else {
    alert.buttons = {"确定", "取消"};
    alert.cancelButton = 1;
  }
  if (request.kind == ScriptDialogKind::Prompt) {
    AlertTextField field;
    field.text = request.defaultText;
    field.width = 320;
    field.height = 24;
    alert.textFields.push_back(field);
  }
  alert.defaultButton = 0;
  const AlertResponse response = platform_.dialogs().runAlert(alert);
  ScriptDialogAnswer answer;
  answer.confirmed = response.button == std::optional<std::size_t>(0);
  if (request.kind == ScriptDialogKind::Prompt && answer.confirmed) {
    answer.text = response.fieldTexts.empty() ? std::string() : response.fieldTexts.front();
  }
  return answer;
}

void CampusWebViewController::pushNativePrefs() {
  if (!pageReady_ || !webView_) return;
  JsonValue prefs = JsonValue::object();
  prefs["launchAtLogin"] = launchAtLogin_.isEnabled();
  prefs["startupMode"] = config_.startupMode();
  prefs["lastMiniPinned"] = config_.lastMiniPinned();
  prefs["miniOpacity"] = config_.miniWindowOpacity();
  prefs["activityMonitorEnabled"] = config_.activityMonitorEnabled();
  prefs["roomID"] = config_.roomID();
  prefs["serverURL"] = config_.serverURL();
  prefs["defaultServerURL"] = config_.defaultServerURL();
  prefs["accessibilityTrusted"] = platform_.presenceProbes().isAccessibilityTrusted();
  prefs["appVersion"] = config_.appVersion();
  auto json = toCompactJson(prefs);
  if (!json) return;
  webView_->evaluateScript("window.__onNativePrefs?.(" + *json + ");");
}

void CampusWebViewController::reportSettingsUnsaved(const std::string& message) {
  settingsUnsavedMessage_ = message;
  if (!pageReady_ || !webView_) return;
  auto text = toCompactJson(JsonValue(message));
  if (text) webView_->evaluateScript("window.__onNativeSettingsUnsaved?.(" + *text + ");");
}

bool CampusWebViewController::isAcceptableServerText(const std::string& text) {
  if (text.size() > AppConfig::kMaximumServerURLLength) return false;
  const std::string trimmed = trimWhitespaceAndNewlines(text);
  // An empty text goes back to the default server.
  if (trimmed.empty()) return true;
  auto url = Url::parse(trimmed);
  return url && url->host() && !url->host()->empty() && isWebAddress(*url);
}

void CampusWebViewController::applyNativePrefsPatch(const JsonValue& patch) {
  if (auto enabled = booleanMember(patch, "launchAtLogin")) launchAtLogin_.setEnabled(*enabled);
  if (auto mode = textMember(patch, "startupMode")) config_.setStartupMode(*mode);
  if (auto pinned = booleanMember(patch, "lastMiniPinned")) {
    config_.setLastMiniPinned(*pinned);
    if (onAlwaysOnTopRequested) onAlwaysOnTopRequested(*pinned);
  }
  if (auto opacity = numberMember(patch, "miniOpacity")) {
    config_.setMiniWindowOpacity(*opacity);
    if (onMiniOpacityChanged) onMiniOpacityChanged();
  }
  if (auto enabled = booleanMember(patch, "activityMonitorEnabled")) {
    config_.setActivityMonitorEnabled(*enabled);
    monitorWaitsForFirstLoad_ = false;
    if (*enabled) {
      activityMonitor_->start();
    } else {
      activityMonitor_->stop();
    }
  }
  bool roomChanged = false;
  if (auto room = textMember(patch, "roomID")) {
    const std::string sanitized = AppConfig::sanitizeRoom(*room);
    if (sanitized != config_.roomID()) {
      config_.setRoomID(sanitized);
      roomChanged = true;
    }
  }
  bool serverChanged = false;
  if (auto server = textMember(patch, "serverURL"); server && isAcceptableServerText(*server)) {
    const std::string before = config_.serverURL();
    config_.setServerURL(trimWhitespaceAndNewlines(*server));
    serverChanged = config_.serverURL() != before;
  }
  pushNativePrefs();
  if (roomChanged || serverChanged) loadCampus(config_.buildCampusURL());
}

void CampusWebViewController::userContentController(const ScriptMessage& message) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  if (message.handlerName != "nativeApp") return;
  // A page that the campus navigated to elsewhere must not drive the client.
  if (!isCampusDocument(message.documentUrl)) return;
  const JsonValue& body = message.body;
  if (!body.is_object()) return;
  auto type = textMember(body, "type");
  if (!type) return;

  if (*type == "copy") {
    if (auto text = textMember(body, "text")) platform_.desktop().copyTextToClipboard(*text);
  } else if (*type == "saveImage") {
    auto filename = textMember(body, "filename");
    auto dataUrl = textMember(body, "dataUrl");
    if (filename && dataUrl) saveDataURLImage(*filename, *dataUrl);
  } else if (*type == "dragWindow") {
    if (hostWindow_ && webView_) webView_->beginWindowDragFromPress();
  } else if (*type == "zoomWindow") {
    if (hostWindow_) hostWindow_->toggleMaximized();
  } else if (*type == "setMiniMode") {
    if (onMiniModeRequested) {
      onMiniModeRequested(booleanMember(body, "enabled").value_or(false),
                          booleanMember(body, "pinned").value_or(true));
    }
  } else if (*type == "setAlwaysOnTop") {
    if (onAlwaysOnTopRequested) onAlwaysOnTopRequested(booleanMember(body, "pinned").value_or(true));
  } else if (*type == "setActivityThresholds") {
    setActivityThresholds(body);
  } else if (*type == "requestNativePrefs") {
    pushNativePrefs();
  } else if (*type == "updateNativePrefs") {
    if (const JsonValue* patch = objectMember(body, "patch")) applyNativePrefsPatch(*patch);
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
  if (auto minutes = numberMember(body, "readingMin")) {
    activityMonitor_->readingGraceSec =
        boundedThresholdSeconds(*minutes, kReadingGraceMinSec, kReadingGraceMaxSec);
  }
  if (auto minutes = numberMember(body, "afkMin")) {
    activityMonitor_->afkThresholdSec =
        boundedThresholdSeconds(*minutes, kAfkThresholdMinSec, kAfkThresholdMaxSec);
  }
}

// One save dialog at a time: requests while it is open are dropped, before their image is
// even decoded.
void CampusWebViewController::saveDataURLImage(const std::string& filename,
                                               const std::string& dataUrl) {
  if (saveDialogOpen_) return;
  auto bytes = decodeDataUrlBytes(dataUrl, kMaximumSavedImageBytes);
  if (!bytes) return;
  SaveDialogDescription dialog;
  dialog.title = "存储图片";
  dialog.acceptLabel = "存储";
  dialog.cancelLabel = "取消";
  dialog.suggestedName = suggestedPngFileName(filename);
  dialog.filterName = "PNG 图像";
  dialog.mimeTypes = {"image/png"};
  dialog.patterns = {"*.png"};
  dialog.canCreateFolders = true;
  if (!hostWindow_) return;
  // The dialog stays open while further messages are handled; it keeps the bytes meanwhile.
  saveDialogOpen_ = true;
  platform_.dialogs().runSaveDialog(
      dialog, lifetime_.guard([this, bytes = std::move(*bytes)](
                                  const std::optional<std::string>& path) {
        saveDialogOpen_ = false;
        if (path) finishSaveImage(*path, bytes);
      }));
}

// The dialog asked about overwriting the name the member typed; when ".png" is added, the file
// under the final name is asked about here, before it is replaced.
void CampusWebViewController::finishSaveImage(const std::string& chosenPath,
                                              const std::string& bytes) {
  const std::string path = pngSavePath(chosenPath);
  FileSystem& files = platform_.fileSystem();
  if (path != chosenPath && files.fileExists(path)) {
    const std::string name(fileNameOf(path));
    AlertDescription alert;
    alert.title = kScriptDialogTitle;
    alert.messageText = "“" + name + "”已存在。要替换它吗？";
    alert.informativeText = "替换后，文件原来的内容将会丢失。";
    alert.buttons = {"替换", "取消"};
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    if (platform_.dialogs().runAlert(alert).button != std::optional<std::size_t>(0)) return;
  }
  files.writeFileAtomically(path, bytes);
}

}  // namespace tilewick
