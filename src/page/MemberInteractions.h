#pragma once

#include "page/FramePowers.h"
#include "platform/Scheduler.h"
#include "platform/WebView.h"

#include <optional>
#include <string>

namespace tilewick {

// Where the member last clicked in the page, and whether they have used a frame of another
// site, as each document's own client-world script saw it (trusted events only: a page cannot
// make them up). Requests that carry no mark of who made them (links to other applications) are
// put down to the document the member just clicked in; a frame the member has used is one the
// engine lets navigate the top document.
class MemberInteractions {
 public:
  MemberInteractions(Scheduler& scheduler, const FrameRequesters& requesters)
      : scheduler_(scheduler), requesters_(requesters) {}

  // A document reported the member's click or key; `shownDocumentUrl` is the top document then.
  void record(const MemberInteraction& interaction,
              const std::optional<std::string>& shownDocumentUrl);
  // The document the member clicked in last, if that was at most `seconds` ago.
  std::optional<RequestingDocument> lastClickedDocument(double seconds) const;
  // Whether the member clicked in a document of this one's origin (or, for an opaque one, in an
  // opaque document) at most `seconds` ago.
  bool clickedIn(const RequestingDocument& document, double seconds) const;
  // Whether the member clicked or typed in a frame of another site while this top document
  // was shown.
  bool usedOtherSiteFrame(const std::optional<std::string>& shownDocumentUrl) const;

 private:
  struct Click {
    RequestingDocument document;
    double time = 0;
  };

  Scheduler& scheduler_;
  const FrameRequesters& requesters_;
  std::optional<Click> lastClick_;
  // The top document during which the member last used a frame of another site.
  std::optional<std::string> otherSiteFrameUsedUnder_;
};

}  // namespace tilewick
