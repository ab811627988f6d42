#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <functional>

namespace tilewick {

// Tells where the member clicks and types in the page: a script of the client's world in every
// frame reports each trusted click and the first trusted key press of its document, with the
// document's origin and whether it is the top one. Trusted events come from the member only: a
// page can neither make them up nor stop the client's listener, which captures first.
class MemberInteractionReports {
 public:
  MemberInteractionReports(WebKitUserContentManager* userContent, const char* clientWorld,
                           std::function<void(const MemberInteraction&)> report);
  MemberInteractionReports(const MemberInteractionReports&) = delete;
  MemberInteractionReports& operator=(const MemberInteractionReports&) = delete;

  static constexpr const char* kHandlerName = "tilewickInteraction";

 private:
  static void handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer self);

  std::function<void(const MemberInteraction&)> report_;
  SignalConnection connection_;
};

}  // namespace tilewick
