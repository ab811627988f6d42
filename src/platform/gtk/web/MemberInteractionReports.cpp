/*
 * Connects a reporting script that runs in every frame of the client's world to the report
 * callback. The constructor adds the script at document start, registers a handler of that same
 * world under kHandlerName, and listens for that handler's messages. handleMessage then turns each
 * posted object into a MemberInteraction.
 */
#include "platform/gtk/web/MemberInteractionReports.h"

#include "platform/gtk/web/JavaScriptValueConversion.h"
#include "platform/gtk/web/UserScripts.h"

#include <string>
#include <utility>

namespace tilewick {
namespace {

// Each document posts every trusted click but only its first trusted key press, because the local
// flag typed stays set for the document's life; both listeners capture.
constexpr const char* kReportingScript = R"((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tilewickInteraction;
  const post = handler.postMessage.bind(handler);
  const top = window === window.top;
  let typed = false;
  window.addEventListener('click', (event) => {
    if (event.isTrusted) post({ origin: window.origin, top, click: true });
  }, true);
  window.addEventListener('keydown', (event) => {
    if (!event.isTrusted || typed) return;
    typed = true;
    post({ origin: window.origin, top, click: false });
  }, true);
})();)";


}  // namespace

MemberInteractionReports::MemberInteractionReports(
    WebKitUserContentManager* userContent, const char* clientWorld,
    std::function<void(const MemberInteraction&)> report)
    : report_(std::move(report)) {
  addDocumentStartScript(userContent, kReportingScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                         clientWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(userContent, kHandlerName,
                                                                       clientWorld);
  // The signal's detail after "::" limits it to messages posted to this handler name.
  const std::string signal = std::string("script-message-received::") + kHandlerName;
  connection_ = connectSignal(userContent, signal.c_str(), handleMessage, this);
}

void MemberInteractionReports::handleMessage(WebKitUserContentManager*,
                                             WebKitJavascriptResult* result, gpointer self) {
  auto& reports = *static_cast<MemberInteractionReports*>(self);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  // Drops anything that is not an object, and drops every message when no report callback was
  // given.
  if (!message || !jsc_value_is_object(message) || !reports.report_) return;
  std::optional<std::string> origin = stringProperty(message, "origin");
  // A message without a text origin is dropped; the top and click fields are read without such a
  // check.
  if (!origin) return;
  MemberInteraction interaction;
  interaction.origin = *origin;
  interaction.topFrame = booleanProperty(message, "top");
  interaction.click = booleanProperty(message, "click");
  reports.report_(interaction);
}

}  // namespace tilewick
