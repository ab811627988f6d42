#include "platform/gtk/ScriptDialogSenders.h"

#include "platform/gtk/UserScripts.h"

#include <utility>

namespace tilewick {
namespace {

constexpr gint64 kAnnouncementLifetimeMicroseconds = G_USEC_PER_SEC;

// The page's world: the wrappers take what they call when the document starts; a page that
// replaces them later can only lose its own announcements. The events carry nothing: who sent
// them is read on the other side.
constexpr const char* kAnnouncingScript = R"((() => {
  'use strict';
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const PlainEvent = Event;
  const page = window;
  const announce = (type) => {
    try { apply(dispatch, page, [new PlainEvent(type)]); } catch (error) {}
  };
  for (const name of ['alert', 'confirm', 'prompt']) {
    const original = page[name];
    if (typeof original !== 'function') continue;
    const wrapped = {
      [name](...args) {
        announce('tilewick-dialog-asks');
        try {
          return apply(original, page, args);
        } finally {
          announce('tilewick-dialog-answered');
        }
      },
    }[name];
    page[name] = wrapped;
  }
})();)";

// The client's world: the origin is this world's view of its own document's origin, which the
// page cannot change. It is the document's real origin, not the one its address names: an
// empty frame has its creator's, a sandboxed frame an opaque one ("null"). The listeners
// capture, so no page listener on the window runs before them to stop the events.
constexpr const char* kListeningScript = R"((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tilewickDialog;
  const post = handler.postMessage.bind(handler);
  window.addEventListener('tilewick-dialog-asks', () => post(window.origin), true);
  window.addEventListener('tilewick-dialog-answered', () => post(null), true);
})();)";

}  // namespace

ScriptDialogSenders::ScriptDialogSenders(WebKitUserContentManager* userContent,
                                         const char* clientWorld) {
  addDocumentStartScript(userContent, kAnnouncingScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  addDocumentStartScript(userContent, kListeningScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                         clientWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(userContent, kHandlerName,
                                                                       clientWorld);
  const std::string signal = std::string("script-message-received::") + kHandlerName;
  connection_ = connectSignal(userContent, signal.c_str(), handleMessage, this);
}

std::optional<std::string> ScriptDialogSenders::takeSender() {
  std::optional<Announcement> announcement = std::exchange(pending_, std::nullopt);
  if (!announcement) return std::nullopt;
  if (g_get_monotonic_time() - announcement->monotonicMicroseconds >
      kAnnouncementLifetimeMicroseconds) {
    return std::nullopt;
  }
  return announcement->origin;
}

// A text announces a dialog; anything else says the announced dialog is over (answered, or
// never shown), so its announcement cannot pass to a later one.
void ScriptDialogSenders::handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                        gpointer self) {
  auto& senders = *static_cast<ScriptDialogSenders*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) {
    senders.pending_.reset();
    return;
  }
  GCharPtr origin(jsc_value_to_string(value));
  senders.pending_ = Announcement{origin ? origin.get() : "", g_get_monotonic_time()};
}

}  // namespace tilewick
