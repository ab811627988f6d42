#include "page/FramePowers.h"

#include "base/MessageCatalogue.h"

namespace tilewick {
namespace {

PowerAnswer grantOnGesture(bool memberGesture) {
  return memberGesture ? PowerAnswer::Grant : PowerAnswer::Refuse;
}

}  // namespace

bool isCampus(Requester requester) {
  return requester == Requester::CampusTop || requester == Requester::CampusFrame;
}

// The campus has what it always had; everyone else gets a power only on the member's own word:
// a question that names them, or the member's click in them.
PowerAnswer decideFramePower(FramePower power, Requester requester, bool memberGesture) {
  const bool campus = isCampus(requester);
  switch (power) {
    case FramePower::MediaCapture:
      if (campus) return PowerAnswer::Grant;
      // A frame the campus embeds may be given them; a page the campus went away to is not the
      // campus's, and an opaque document cannot be named in a question.
      return requester == Requester::OtherFrame ? PowerAnswer::AskMember : PowerAnswer::Refuse;
    case FramePower::Download:
      return campus ? PowerAnswer::Grant : grantOnGesture(memberGesture);
    case FramePower::LoadInWindow:
      // The top document may go where it likes (the campus to its sign-in page, that page
      // back); a frame never replaces the document it is drawn in.
      return campus || requester == Requester::OtherTop ? PowerAnswer::Grant : PowerAnswer::Refuse;
    case FramePower::OpenInBrowser:
      if (campus || requester == Requester::OtherTop) return PowerAnswer::Grant;
      return grantOnGesture(memberGesture);
    case FramePower::AppLink:
      if (!memberGesture || requester == Requester::Opaque) return PowerAnswer::Refuse;
      return PowerAnswer::AskMember;
    case FramePower::Print:
      return requester == Requester::CampusTop ? grantOnGesture(memberGesture) : PowerAnswer::Refuse;
  }
  return PowerAnswer::Refuse;
}

std::string RequestingDocument::shownName() const {
  return origin ? origin->toString() : tr("嵌入的网页");
}

RequestingDocument FrameRequesters::fromOrigin(std::string_view origin, bool topFrame) const {
  RequestingDocument document;
  document.origin = webOriginOf(origin);
  if (!document.origin) return document;
  const bool campus = campus_.contains(document.origin->toString());
  if (topFrame) {
    document.requester = campus ? Requester::CampusTop : Requester::OtherTop;
  } else {
    document.requester = campus ? Requester::CampusFrame : Requester::OtherFrame;
  }
  return document;
}

RequestingDocument FrameRequesters::fromInitiator(
    const std::optional<std::string>& initiatorUrl,
    const std::optional<std::string>& shownDocumentUrl) const {
  if (!initiatorUrl) return {};
  const std::optional<WebOrigin> initiator = webOriginOf(*initiatorUrl);
  if (!initiator) return {};
  const std::optional<WebOrigin> shown =
      shownDocumentUrl ? webOriginOf(*shownDocumentUrl) : std::nullopt;
  return fromOrigin(initiator->toString(), shown == initiator);
}

}  // namespace tilewick
