#pragma once

#include "page/FramePowers.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "base/Lifetime.h"
#include "platform/Scheduler.h"
#include "settings/AppConfig.h"

#include <optional>
#include <string>
#include <string_view>

namespace tilewick {

// Hands on the addresses the client does not show itself, the way browsers do: web addresses
// go to the member's browser, addresses of other applications' schemes (mail, telephone,
// meetings) to the application the desktop registered for that scheme, after asking.
class ExternalLinkOpener {
 public:
  ExternalLinkOpener(Desktop& desktop, Dialogs& dialogs, Scheduler& scheduler, AppConfig& config);
  ExternalLinkOpener(const ExternalLinkOpener&) = delete;
  ExternalLinkOpener& operator=(const ExternalLinkOpener&) = delete;

  // Opens an http or https address in the browser. Without the member's gesture (a scripted
  // click, a window opened by script) it is dropped when the browser was sent an address less
  // than kScriptedBrowserIntervalSeconds ago, so a page cannot flood the desktop with tabs.
  void openWebAddress(const std::string& url, bool userGesture);
  // Opens an address of another scheme in the application registered for it: only for the
  // member's own click, never for schemes that reach local files or the client itself, and
  // only after the member agreed in a question that names the asking page. Only a campus may
  // be allowed for good ("always", per scheme and campus origin); any other page is asked every
  // time. The question is asked from the main loop, after the caller has returned.
  void openAppLink(const std::string& url, bool userGesture, const RequestingDocument& asker);

  static constexpr double kScriptedBrowserIntervalSeconds = 1;
  // The longest part of a link the question shows, in characters.
  static constexpr std::size_t kShownLinkLength = 300;
  // How long the question takes no "open": a double click or a key meant for the page cannot
  // answer it.
  static constexpr double kQuestionAcceptDelaySeconds = 1;

 private:
  bool mayOpenWithoutAsking(const std::string& scheme, const RequestingDocument& asker) const;
  void askAndOpen(const std::string& url, const std::string& scheme,
                  const LinkSchemeHandler& handler, const RequestingDocument& asker);

  Desktop& desktop_;
  Dialogs& dialogs_;
  Scheduler& scheduler_;
  AppConfig& config_;
  std::optional<double> lastBrowserOpen_;
  // A question about an app link is waiting or shown; further app links are dropped meanwhile.
  bool questionPending_ = false;
  Lifetime lifetime_;
};

// The scheme an address begins with, in lower case; none when it begins with no scheme.
std::optional<std::string> linkSchemeOf(std::string_view address);
// Whether the address is an http or https one (any case), readable or not.
bool isWebLink(std::string_view address);
// Whether an application that opens these media types shows local files (a file manager).
bool opensLocalFiles(const LinkSchemeHandler& handler);

}  // namespace tilewick
