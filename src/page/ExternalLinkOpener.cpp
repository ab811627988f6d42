#include "page/ExternalLinkOpener.h"

#include "base/MessageCatalogue.h"
#include "base/UnicodeText.h"
#include "base/Url.h"

#include <algorithm>
#include <array>

namespace tilewick {
namespace {

// Schemes that never leave for another application: they reach local files, run script,
// carry the page's own data, or would drive this client; web addresses take the browser path.
constexpr std::array<std::string_view, 8> kNeverOpenedSchemes = {
    "file", "javascript", "data", "blob", "about", "tilewick", "http", "https"};

// A file manager claims folders; a handler for file: addresses opens local files too.
constexpr std::array<std::string_view, 2> kLocalFileTypes = {"inode/directory",
                                                             "x-scheme-handler/file"};

bool isNeverOpened(const std::string& scheme) {
  return std::find(kNeverOpenedSchemes.begin(), kNeverOpenedSchemes.end(), scheme) !=
         kNeverOpenedSchemes.end();
}

// The link as the question shows it: a very long one is cut, so the question stays readable.
std::string shownLink(const std::string& url) {
  std::string shown = firstGraphemeClusters(url, ExternalLinkOpener::kShownLinkLength);
  if (shown.size() < url.size()) shown += "…";
  return shown;
}

// The campus asks in the client's name and may be allowed for good; any other page is named by
// its origin and asked every time.
AlertDescription appLinkQuestion(const std::string& url, const std::string& scheme,
                                 const LinkSchemeHandler& handler,
                                 const RequestingDocument& asker) {
  AlertDescription alert;
  if (isCampus(asker.requester)) {
    alert.title = "Tilewick";
    alert.messageText = tr("要在“{1}”中打开此链接吗？", {handler.displayName});
    alert.checkBoxLabel = tr("始终允许用此应用打开 {1}: 链接", {scheme});
  } else {
    alert.title = asker.shownName();
    // Translators: {1} is the web page's origin ("https://board.example"), {2} an application.
    alert.messageText =
        tr("{1} 上的网页要在“{2}”中打开此链接，要打开吗？", {asker.shownName(), handler.displayName});
    alert.applicationIcon = false;
  }
  alert.informativeText = shownLink(url);
  alert.buttons = {tr("打开"), tr("取消")};
  alert.defaultButton = 1;
  alert.cancelButton = 1;
  alert.acceptDelaySeconds = ExternalLinkOpener::kQuestionAcceptDelaySeconds;
  return alert;
}

}  // namespace

std::optional<std::string> linkSchemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = address.substr(0, colon);
  // Only the scheme is read: the rest of the address may be anything.
  if (!isUrlSchemeName(scheme)) return std::nullopt;
  return asciiLowercase(std::string(scheme));
}

bool isWebLink(std::string_view address) {
  auto scheme = linkSchemeOf(address);
  return scheme == "http" || scheme == "https";
}

bool opensLocalFiles(const LinkSchemeHandler& handler) {
  return std::any_of(handler.mediaTypes.begin(), handler.mediaTypes.end(),
                     [](const std::string& type) {
                       const std::string lower = asciiLowercase(type);
                       return std::find(kLocalFileTypes.begin(), kLocalFileTypes.end(), lower) !=
                              kLocalFileTypes.end();
                     });
}

ExternalLinkOpener::ExternalLinkOpener(Desktop& desktop, Dialogs& dialogs, Scheduler& scheduler,
                                       AppConfig& config)
    : desktop_(desktop), dialogs_(dialogs), scheduler_(scheduler), config_(config) {}

void ExternalLinkOpener::openWebAddress(const std::string& url, bool userGesture) {
  if (!isWebLink(url)) return;
  const double now = scheduler_.now();
  const bool tooSoon =
      lastBrowserOpen_ && now - *lastBrowserOpen_ < kScriptedBrowserIntervalSeconds;
  if (!userGesture && tooSoon) return;
  lastBrowserOpen_ = now;
  desktop_.openInDefaultHandler(url);
}

void ExternalLinkOpener::openAppLink(const std::string& url, bool userGesture,
                                     const RequestingDocument& asker) {
  if (decideFramePower(FramePower::AppLink, asker.requester, userGesture) == PowerAnswer::Refuse) {
    return;
  }
  auto scheme = linkSchemeOf(url);
  if (!scheme || isNeverOpened(*scheme)) return;
  auto handler = desktop_.linkSchemeHandler(*scheme);
  if (!handler || opensLocalFiles(*handler)) return;
  if (mayOpenWithoutAsking(*scheme, asker)) {
    desktop_.openInDefaultHandler(url);
    return;
  }
  // One question at a time: a page cannot stack questions behind the one the member sees.
  if (questionPending_) return;
  questionPending_ = true;
  scheduler_.post(lifetime_.guard([this, url, scheme = *scheme, handler = *handler, asker] {
    askAndOpen(url, scheme, handler, asker);
  }));
}

bool ExternalLinkOpener::mayOpenWithoutAsking(const std::string& scheme,
                                              const RequestingDocument& asker) const {
  if (!isCampus(asker.requester) || !asker.origin) return false;
  const std::string origin = asker.origin->toString();
  const auto allowed = config_.allowedAppLinks();
  return std::any_of(allowed.begin(), allowed.end(), [&](const AllowedAppLink& link) {
    return link.scheme == scheme && (link.origin.empty() || link.origin == origin);
  });
}

void ExternalLinkOpener::askAndOpen(const std::string& url, const std::string& scheme,
                                    const LinkSchemeHandler& handler,
                                    const RequestingDocument& asker) {
  const AlertResponse answer = dialogs_.runAlert(appLinkQuestion(url, scheme, handler, asker));
  questionPending_ = false;
  if (answer.button != std::optional<std::size_t>(0)) return;
  // The member agreed to this application: if the desktop's choice changed meanwhile, the
  // link does not go to another one.
  if (desktop_.linkSchemeHandler(scheme) != handler) return;
  if (answer.checkBoxTicked && isCampus(asker.requester) && asker.origin) {
    config_.allowAppLink(scheme, asker.origin->toString());
  }
  desktop_.openInDefaultHandler(url);
}

}  // namespace tilewick
