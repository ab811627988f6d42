#pragma once

#include "page/CampusOrigins.h"

#include <optional>
#include <string>
#include <string_view>

namespace tilewick {

// Who makes a request the client decides on. Campus pages embed other sites (boards, videos,
// anyone's page), so the document that asks is told apart from the top document it is drawn in.
enum class Requester {
  // The campus's top document, or a frame of its origin (which the browser lets act for it).
  CampusTop,
  // A document of another campus origin than the top one (the fallback server's, say).
  CampusFrame,
  // The top document when it is not the campus: a page the campus itself went to.
  OtherTop,
  // A frame of any other site.
  OtherFrame,
  // A document whose origin nobody can vouch for or name: sandboxed, data:, or unknown.
  Opaque,
};

// The client's powers that a document may ask for.
enum class FramePower {
  // Microphone, camera, screen.
  MediaCapture,
  // A save dialog for a file the document offers.
  Download,
  // Replacing the document the window shows.
  LoadInWindow,
  // Sending an address to the member's browser.
  OpenInBrowser,
  // Starting another application for a link of its scheme.
  AppLink,
  // The print dialog.
  Print,
};

enum class PowerAnswer { Grant, AskMember, Refuse };

// The one table of who gets what. `memberGesture` says the request came from the member's own
// click or key in the page (the engine's user activation), not from a script on its own.
PowerAnswer decideFramePower(FramePower power, Requester requester, bool memberGesture);

bool isCampus(Requester requester);

// A document that asks, with the origin that names it to the member when it is not the campus.
struct RequestingDocument {
  Requester requester = Requester::Opaque;
  std::optional<WebOrigin> origin;

  // "https://host[:port]", or "an embedded page" for an opaque one.
  std::string shownName() const;
};

// Tells who asks, from what the engine or the client's own script world saw; never from what
// the page says about itself.
class FrameRequesters {
 public:
  explicit FrameRequesters(const CampusOrigins& campus) : campus_(campus) {}

  // From the origin a document's own client-world script read ("https://host[:port]", "null"
  // for an opaque one) and whether that document is the top one.
  RequestingDocument fromOrigin(std::string_view origin, bool topFrame) const;
  // From the address the engine sent as a request's referrer (the document that started it),
  // compared with the document the window shows now: the top document's origin speaks for the
  // top document.
  RequestingDocument fromInitiator(const std::optional<std::string>& initiatorUrl,
                                   const std::optional<std::string>& shownDocumentUrl) const;

 private:
  const CampusOrigins& campus_;
};

}  // namespace tilewick
