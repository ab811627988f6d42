#pragma once

#include "page/CampusOrigins.h"
#include "page/ExternalLinkOpener.h"
#include "page/FramePowers.h"
#include "page/MemberInteractions.h"
#include "platform/WebView.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace tilewick {

// Decides where navigations go: which stay in the page, which leave for the browser or another
// application, and which never load. The campus keeps the window; a frame of another site may
// navigate itself like in any browser, but never replaces the campus document.
//
// The engine names neither the frame a navigation starts in nor the one it targets when it asks;
// it names the starting document in the request's referrer, and it tells when the answer is the
// top document's. So the top document is guarded when its new answer arrives, against the
// document that started the navigation.
class CampusNavigationPolicy {
 public:
  CampusNavigationPolicy(const CampusOrigins& campus, const FrameRequesters& requesters,
                         const MemberInteractions& interactions, ExternalLinkOpener& externalLinks,
                         const WebView& webView)
      : campus_(campus), requesters_(requesters), interactions_(interactions),
        externalLinks_(externalLinks), webView_(webView) {}
  CampusNavigationPolicy(const CampusNavigationPolicy&) = delete;
  CampusNavigationPolicy& operator=(const CampusNavigationPolicy&) = delete;

  NavigationPolicy decideNavigation(const NavigationAction& action);
  // No second window ever opens inside the client: its address leaves as a clicked link would.
  void handleNewWindowRequest(const NavigationAction& action);
  // Whether the top document may show this answer. `clientLoadPending` says that a load the
  // client started itself is under way (it carries no referrer).
  NavigationPolicy decideTopDocument(const MainDocumentResponse& response, bool clientLoadPending);
  // Whether a failed load is a navigation refused here; it leaves everything as it was. Each
  // refusal is recognised once.
  bool takeRefusal(const LoadFailure& failure);

  // How long after a click a link of another application's scheme counts as made in the
  // document clicked in.
  static constexpr double kClickAttributionSeconds = 2;
  static constexpr std::size_t kRememberedNavigations = 32;

 private:
  struct StartedNavigation {
    std::string url;
    NavigationType type = NavigationType::Other;
    bool userGesture = false;
  };

  void openAppLink(const std::string& url, bool userGesture);
  void remember(const NavigationAction& action);
  std::optional<StartedNavigation> startedNavigation(const std::string& url) const;
  RequestingDocument topDocumentRequester(const MainDocumentResponse& response,
                                          bool clientLoadPending) const;

  const CampusOrigins& campus_;
  const FrameRequesters& requesters_;
  const MemberInteractions& interactions_;
  ExternalLinkOpener& externalLinks_;
  const WebView& webView_;
  // The navigations allowed lately, newest last: an answer of the top document learns from
  // them whether the member's gesture started it.
  std::deque<StartedNavigation> started_;
  std::optional<std::string> refusedUrl_;
};

}  // namespace tilewick
