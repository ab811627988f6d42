#include "page/CampusNavigationPolicy.h"

#include <algorithm>

namespace tilewick {
namespace {

// Schemes whose documents the engine makes itself and keeps inside the page (empty frames,
// inline and generated content).
bool isInPageScheme(const std::string& scheme) {
  return scheme == "about" || scheme == "data" || scheme == "blob";
}

}  // namespace

// Web navigations stay in the page unless a document of the campus (or the top document) lets
// the member follow a link out of it: that link goes to the browser. A frame of another site
// follows its own links in the frame; should one aim at the top document, its answer is refused
// there. Other schemes never load in the view: they belong to other applications, which only a
// member's own click may start.
NavigationPolicy CampusNavigationPolicy::decideNavigation(const NavigationAction& action) {
  if (!action.url) return NavigationPolicy::Allow;
  const std::string& url = *action.url;
  if (isWebLink(url)) {
    if (action.type != NavigationType::LinkActivated || campus_.contains(url)) {
      remember(action);
      return NavigationPolicy::Allow;
    }
    const RequestingDocument requester =
        requesters_.fromInitiator(action.initiatorUrl, webView_.documentUrl());
    if (requester.requester == Requester::OtherFrame) {
      remember(action);
      return NavigationPolicy::Allow;
    }
    if (decideFramePower(FramePower::OpenInBrowser, requester.requester, action.userGesture) ==
        PowerAnswer::Grant) {
      externalLinks_.openWebAddress(url, action.userGesture);
    }
    return NavigationPolicy::Cancel;
  }
  if (isInPageScheme(linkSchemeOf(url).value_or(""))) return NavigationPolicy::Allow;
  openAppLink(url, action.userGesture && !action.redirect);
  return NavigationPolicy::Cancel;
}

void CampusNavigationPolicy::handleNewWindowRequest(const NavigationAction& action) {
  if (!action.url) return;
  if (!isWebLink(*action.url)) {
    openAppLink(*action.url, action.userGesture && !action.redirect);
    return;
  }
  const RequestingDocument requester =
      requesters_.fromInitiator(action.initiatorUrl, webView_.documentUrl());
  if (decideFramePower(FramePower::OpenInBrowser, requester.requester, action.userGesture) ==
      PowerAnswer::Grant) {
    externalLinks_.openWebAddress(*action.url, action.userGesture);
  }
}

// Links of other schemes carry no referrer; the member's click that must start them tells
// which document they came from.
void CampusNavigationPolicy::openAppLink(const std::string& url, bool userGesture) {
  const RequestingDocument asker =
      interactions_.lastClickedDocument(kClickAttributionSeconds).value_or(RequestingDocument{});
  externalLinks_.openAppLink(url, userGesture, asker);
}

NavigationPolicy CampusNavigationPolicy::decideTopDocument(const MainDocumentResponse& response,
                                                           bool clientLoadPending) {
  const RequestingDocument requester = topDocumentRequester(response, clientLoadPending);
  const std::optional<StartedNavigation> started = startedNavigation(response.url);
  const bool gesture = started && started->userGesture;
  if (decideFramePower(FramePower::LoadInWindow, requester.requester, gesture) ==
      PowerAnswer::Grant) {
    return NavigationPolicy::Allow;
  }
  refusedUrl_ = response.url;
  if (decideFramePower(FramePower::OpenInBrowser, requester.requester, gesture) ==
      PowerAnswer::Grant) {
    externalLinks_.openWebAddress(response.url, gesture);
  }
  return NavigationPolicy::Cancel;
}

// Without a referrer the starter is unknown, and a frame of another site can send none. Such a
// frame can navigate the top document only once the member has used it (the engine's rule), so
// until then, and for the client's own loads, history, reloads and the campus's own addresses,
// the navigation is the top document's own.
RequestingDocument CampusNavigationPolicy::topDocumentRequester(
    const MainDocumentResponse& response, bool clientLoadPending) const {
  const std::optional<std::string> shown = webView_.documentUrl();
  if (response.initiatorUrl) return requesters_.fromInitiator(response.initiatorUrl, shown);
  const std::optional<StartedNavigation> started = startedNavigation(response.url);
  const bool history = started && (started->type == NavigationType::BackForward ||
                                   started->type == NavigationType::Reload);
  const bool own = clientLoadPending || history || campus_.contains(response.url) ||
                   !interactions_.usedOtherSiteFrame(shown);
  if (!own) return {};
  RequestingDocument top = shown ? requesters_.fromInitiator(shown, shown) : RequestingDocument{};
  // The first document, or one whose origin cannot be read (an empty page), stands for itself.
  if (!isCampus(top.requester)) top.requester = Requester::OtherTop;
  return top;
}

bool CampusNavigationPolicy::takeRefusal(const LoadFailure& failure) {
  if (!refusedUrl_ || failure.url != refusedUrl_) return false;
  refusedUrl_.reset();
  return true;
}

void CampusNavigationPolicy::remember(const NavigationAction& action) {
  started_.push_back(StartedNavigation{*action.url, action.type, action.userGesture});
  if (started_.size() > kRememberedNavigations) started_.pop_front();
}

std::optional<CampusNavigationPolicy::StartedNavigation> CampusNavigationPolicy::startedNavigation(
    const std::string& url) const {
  auto found = std::find_if(started_.rbegin(), started_.rend(),
                            [&url](const StartedNavigation& started) { return started.url == url; });
  if (found == started_.rend()) return std::nullopt;
  return *found;
}

}  // namespace tilewick
