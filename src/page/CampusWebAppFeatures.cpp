#include "page/CampusWebAppFeatures.h"

#include "base/MessageCatalogue.h"
#include "base/Json.h"
#include "base/UnicodeText.h"
#include "base/Url.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tilewick {
namespace {

const char* const kDownloadDialogTitle = translatable("存储下载的文件");
const char* const kDownloadFailedTitle = translatable("下载失败");
const char* const kDownloadNotWritten = translatable("无法写入所选的位置。");

constexpr std::string_view kPartialSuffix = ".tilewick-download";

// The longest start of the text within `bytes` that does not end inside a UTF-8 character.
std::string utf8Prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t end = bytes;
  // A continuation byte (10xxxxxx) belongs to the character that began before it.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::uint32_t fnv1a(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
  return hash;
}

std::string hexDigits(std::uint32_t value) {
  constexpr const char* digits = "0123456789abcdef";
  std::string text(8, '0');
  for (std::size_t index = text.size(); index-- > 0; value >>= 4) text[index] = digits[value & 0xF];
  return text;
}

std::string withoutEncodingAndModifier(const std::string& localeName) {
  return localeName.substr(0, localeName.find_first_of(".@"));
}

std::string languageOf(const std::string& locale) { return locale.substr(0, locale.find('_')); }

}  // namespace

std::vector<std::string> spellCheckingLocales(const std::vector<std::string>& localeNames) {
  std::vector<std::string> locales;
  for (const std::string& name : localeNames) {
    const std::string locale = withoutEncodingAndModifier(name);
    if (locale.empty() || locale == "C" || locale == "POSIX") continue;
    if (std::find(locales.begin(), locales.end(), locale) != locales.end()) continue;
    // "de" after "de_DE": the regional dictionary already covers the language.
    const bool bare = locale.find('_') == std::string::npos;
    if (bare && std::any_of(locales.begin(), locales.end(), [&](const std::string& known) {
          return languageOf(known) == locale;
        })) {
      continue;
    }
    locales.push_back(locale);
  }
  return locales;
}

const std::vector<std::string>& englishFallbackLanguages() {
  static const std::vector<std::string> languages{"en_US", "en_GB", "en"};
  return languages;
}

std::string suggestedDownloadFileName(const std::string& suggested) {
  const std::size_t lastSeparator = suggested.find_last_of("/\\");
  std::string name =
      lastSeparator == std::string::npos ? suggested : suggested.substr(lastSeparator + 1);
  name = trimWhitespaceAndNewlines(name);
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

// A name that fits keeps all of itself in the hidden one. A longer one keeps as much of its
// start as fits and a mark of the whole name, so two long names that start alike do not share
// a partial file.
std::string partialDownloadPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string hidden = "." + name + std::string(kPartialSuffix);
  if (hidden.size() <= kMaximumPartialFileNameBytes) return folder + hidden;
  const std::string mark = "~" + hexDigits(fnv1a(name));
  const std::size_t room = kMaximumPartialFileNameBytes - 1 - mark.size() - kPartialSuffix.size();
  return folder + "." + utf8Prefix(name, room) + mark + std::string(kPartialSuffix);
}

std::optional<std::string> nativeCapabilitiesPageCall(const NativeCapabilities& capabilities) {
  JsonValue members = JsonValue::object();
  members["autoplay"] = true;
  members["mediaCapture"] = true;
  members["downloads"] = true;
  members["notifications"] = capabilities.notifications;
  members["spellChecking"] = capabilities.spellChecking;
  members["webrtc"] = capabilities.webrtc;
  auto json = toCompactJson(members);
  if (!json) return std::nullopt;
  return "window.__onNativeCapabilities?.(" + *json + ");";
}

CampusWebAppFeatures::CampusWebAppFeatures(Platform& platform, WebView& webView,
                                           const CampusOrigins& campus,
                                           const FrameRequesters& requesters,
                                           const MemberInteractions& interactions, Hooks hooks)
    : platform_(platform), webView_(webView), campus_(campus), requesters_(requesters),
      interactions_(interactions), hooks_(std::move(hooks)) {
  DesktopNotificationEvents events;
  events.onActivated = lifetime_.guard([this](std::uint64_t id) { handleNotificationActivated(id); });
  events.onDismissed = lifetime_.guard([this](std::uint64_t id) { handleNotificationDismissed(id); });
  platform_.notifications().setEvents(std::move(events));
}

void CampusWebAppFeatures::addEventHandlers(WebViewEvents& events) {
  events.decideNotificationPermission = [this](const NotificationPermissionRequest& request) {
    return decideNotificationPermission(request);
  };
  events.onShowNotification =
      lifetime_.guard([this](const WebNotification& notification) { showNotification(notification); });
  events.onNotificationClosed =
      lifetime_.guard([this](std::uint64_t id) { handleNotificationClosedByPage(id); });
  events.onDownloadRequested = lifetime_.guard(
      [this](const std::shared_ptr<Download>& download) { handleDownloadRequested(download); });
  events.onEditingBegan = lifetime_.guard([this] { startSpellChecking(); });
}

// The user's own languages first; English only when none of them has a dictionary.
const std::vector<std::string>& CampusWebAppFeatures::spellCheckingLanguages() {
  if (spellCheckingLanguages_) return *spellCheckingLanguages_;
  const std::vector<std::string> locales =
      spellCheckingLocales(platform_.desktop().preferredLanguages());
  std::vector<std::string> languages;
  if (!locales.empty()) languages = webView_.spellCheckingDictionaries(locales);
  if (languages.empty()) {
    std::vector<std::string> english = webView_.spellCheckingDictionaries(englishFallbackLanguages());
    if (!english.empty()) languages = {english.front()};
  }
  spellCheckingLanguages_ = std::move(languages);
  return *spellCheckingLanguages_;
}

bool CampusWebAppFeatures::spellChecking() { return !spellCheckingLanguages().empty(); }

void CampusWebAppFeatures::startSpellChecking() {
  if (std::exchange(spellCheckingStarted_, true)) return;
  if (spellCheckingLanguages().empty()) return;
  spellCheckingLanguages_ = webView_.setSpellCheckingLanguages(*spellCheckingLanguages_);
}

void CampusWebAppFeatures::updateNotificationOrigins() {
  std::vector<std::string> origins;
  for (const WebOrigin& origin : campus_.origins()) origins.push_back(origin.toString());
  if (origins == notificationOrigins_) return;
  notificationOrigins_ = std::move(origins);
  webView_.setNotificationOrigins(notificationOrigins_);
}

// The same origins that may post messages and use the camera; every other page is refused.
bool CampusWebAppFeatures::decideNotificationPermission(
    const NotificationPermissionRequest& request) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  return campus_.contains(request.documentUrl);
}

void CampusWebAppFeatures::showNotification(const WebNotification& notification) {
  if (!campus_.contains(notification.documentUrl)) {
    webView_.closeNotification(notification.id);
    return;
  }
  DesktopNotification desktop;
  desktop.applicationName = kApplicationName;
  desktop.iconName = kApplicationIconName;
  desktop.desktopEntry = kApplicationIconName;
  desktop.title = notification.title;
  desktop.body = notification.body;
  desktop.actionLabel = tr("打开");
  shown_.insert(notification.id);
  platform_.notifications().show(notification.id, desktop);
}

void CampusWebAppFeatures::handleNotificationClosedByPage(std::uint64_t id) {
  if (shown_.erase(id) == 0) return;
  platform_.notifications().withdraw(id);
}

// A click brings the campus to the user wherever the window was (closed to the tray, in the
// mini corner) and lets the page react; the page decides whether to leave the mini window.
void CampusWebAppFeatures::handleNotificationActivated(std::uint64_t id) {
  if (!shown_.count(id)) return;
  if (Window* window = hooks_.hostWindow()) window->present();
  platform_.application().activate();
  webView_.notificationClicked(id);
}

void CampusWebAppFeatures::handleNotificationDismissed(std::uint64_t id) {
  if (shown_.erase(id) == 0) return;
  webView_.closeNotification(id);
}

// Decided on the document that offers the file (the engine names it as the request's
// referrer): the campus may, another site only right after the member clicked in it, and its
// dialog says whose file it is.
void CampusWebAppFeatures::handleDownloadRequested(const std::shared_ptr<Download>& download) {
  TILEWICK_ASSERT_MAIN_THREAD(platform_.scheduler());
  const RequestingDocument offerer =
      requesters_.fromInitiator(download->initiatorUrl(), webView_.documentUrl());
  const bool clicked = interactions_.clickedIn(offerer, kDownloadClickSeconds);
  if (decideFramePower(FramePower::Download, offerer.requester, clicked) != PowerAnswer::Grant ||
      !hooks_.hostWindow() || !saveDialogGate_.mayOpen()) {
    download->cancel();
    return;
  }
  const std::string fileName = suggestedDownloadFileName(download->suggestedFileName());
  SaveDialogDescription dialog;
  // Translators: {1} is the web page's origin ("https://board.example").
  dialog.title = isCampus(offerer.requester) ? tr(kDownloadDialogTitle)
                                             : tr("存储 {1} 提供的文件", {offerer.shownName()});
  dialog.acceptDelaySeconds = saveDialogGate_.acceptDelaySeconds();
  dialog.acceptLabel = tr("存储");
  dialog.cancelLabel = tr("取消");
  dialog.suggestedName = fileName;
  dialog.canCreateFolders = true;
  saveDialogGate_.opened();
  platform_.dialogs().runSaveDialog(
      dialog, lifetime_.guard([this, download, fileName](const std::optional<std::string>& path) {
        saveDialogGate_.closed(path.has_value());
        if (path) {
          saveDownload(download, fileName, *path);
        } else {
          download->cancel();
        }
      }));
}

// The file grows under a hidden name beside the chosen one and takes the chosen name only once
// it is complete, so the chosen path never holds half a file.
void CampusWebAppFeatures::saveDownload(const std::shared_ptr<Download>& download,
                                        const std::string& fileName, const std::string& path) {
  const std::string partial = partialDownloadPath(path);
  download->start(partial, lifetime_.guard([this, fileName, partial,
                                            path](const DownloadOutcome& outcome) {
    FileSystem& files = platform_.fileSystem();
    if (outcome.succeeded && files.replaceFile(partial, path)) return;
    files.removeFile(partial);
    showDownloadFailure(fileName, outcome.succeeded ? tr(kDownloadNotWritten) : outcome.errorDescription);
  }));
}

// Shown from the main loop: the engine reports the failure from inside its own signal.
void CampusWebAppFeatures::showDownloadFailure(const std::string& fileName,
                                               const std::string& reason) {
  platform_.scheduler().post(lifetime_.guard([this, fileName, reason] {
    AlertDescription alert;
    alert.title = kApplicationName;
    alert.messageText = tr(kDownloadFailedTitle);
    alert.informativeText = tr("“{1}”未能下载。", {fileName}) + "\n" + reason;
    alert.buttons = {tr("好")};
    alert.cancelButton = 0;
    if (hooks_.showAlert) hooks_.showAlert(std::move(alert));
  }));
}

// The engine is asked once; until it answers, the finished loads wait for one call together.
void CampusWebAppFeatures::pushNativeCapabilities() {
  capabilitiesOwed_ = true;
  if (engineFeatures_) {
    handleEngineFeatures(engineFeatures_);
    return;
  }
  if (probing_) return;
  probing_ = true;
  webView_.probeEngineFeatures(lifetime_.guard(
      [this](std::optional<EngineFeatures> features) { handleEngineFeatures(features); }));
}

// An engine that could not be asked counts as one without the features, and is asked again at
// the next load.
void CampusWebAppFeatures::handleEngineFeatures(std::optional<EngineFeatures> features) {
  probing_ = false;
  if (features) engineFeatures_ = features;
  if (!capabilitiesOwed_) return;
  capabilitiesOwed_ = false;
  NativeCapabilities capabilities;
  capabilities.webrtc = features && features->webrtc;
  // Only a campus document receives the call, so it is the one asked about.
  capabilities.notifications = platform_.notifications().isAvailable();
  capabilities.spellChecking = spellChecking();
  if (auto call = nativeCapabilitiesPageCall(capabilities)) hooks_.sendPageCall(*call);
}

}  // namespace tilewick
