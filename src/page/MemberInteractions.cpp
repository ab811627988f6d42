/*
 * Records the member's interactions with the page. record classifies each through FrameRequesters,
 * notes the shown document under which a frame of another site was used, and keeps the last click
 * with its time.
 */
#include "page/MemberInteractions.h"

namespace tilewick {

void MemberInteractions::record(const MemberInteraction& interaction,
                                const std::optional<std::string>& shownDocumentUrl) {
  RequestingDocument document = requesters_.fromOrigin(interaction.origin, interaction.topFrame);
  // Opaque frames count too. A missing shown URL is stored as "".
  if (!interaction.topFrame && !isCampus(document.requester)) {
    otherSiteFrameUsedUnder_ = shownDocumentUrl.value_or("");
  }
  if (interaction.click) lastClick_ = Click{std::move(document), scheduler_.now()};
}

std::optional<RequestingDocument> MemberInteractions::lastClickedDocument(double seconds) const {
  if (!lastClick_ || scheduler_.now() - lastClick_->time > seconds) return std::nullopt;
  return lastClick_->document;
}

bool MemberInteractions::clickedIn(const RequestingDocument& document, double seconds) const {
  const std::optional<RequestingDocument> clicked = lastClickedDocument(seconds);
  // Only origins are compared, so two opaque documents, both without an origin, match.
  return clicked && clicked->origin == document.origin;
}

bool MemberInteractions::usedOtherSiteFrame(
    const std::optional<std::string>& shownDocumentUrl) const {
  // Only under the same shown document; after the window shows another, this gives false.
  return otherSiteFrameUsedUnder_ && *otherSiteFrameUsedUnder_ == shownDocumentUrl.value_or("");
}

}  // namespace tilewick
