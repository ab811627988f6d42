#include "platform/gtk/web/RequestSenders.h"

#include "platform/gtk/web/JavaScriptValueConversion.h"
#include "platform/gtk/web/UserScripts.h"

#include <algorithm>
#include <utility>

namespace tilewick {
namespace {

// A dialog and printing are asked for within the call; a device after the engine has looked at
// the devices, which can take a moment.
gint64 announcementLifetime(RequestSenders::Kind kind) {
  return kind == RequestSenders::Kind::Media ? 5 * G_USEC_PER_SEC : G_USEC_PER_SEC;
}

// The page's world: the wrappers take what they call when the document starts; a page that
// replaces them later can only lose its own announcements. The events carry nothing: who sent
// them is read on the other side.
constexpr const char* kAnnouncingScript = R"((() => {
  'use strict';
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const then = Promise.prototype.then;
  const PlainEvent = Event;
  const page = window;
  const announce = (type) => {
    try { apply(dispatch, page, [new PlainEvent(type)]); } catch (error) {}
  };
  const wrapCall = (holder, name, kind) => {
    const original = holder && holder[name];
    if (typeof original !== 'function') return;
    holder[name] = {
      [name](...args) {
        announce('tilewick-asks-' + kind);
        try {
          return apply(original, holder === page ? page : this, args);
        } finally {
          announce('tilewick-ended-' + kind);
        }
      },
    }[name];
  };
  for (const name of ['alert', 'confirm', 'prompt']) wrapCall(page, name, 'dialog');
  wrapCall(page, 'print', 'print');
  const devices = page.MediaDevices && page.MediaDevices.prototype;
  for (const name of ['getUserMedia', 'getDisplayMedia']) {
    const original = devices && devices[name];
    if (typeof original !== 'function') continue;
    devices[name] = {
      [name](...args) {
        announce('tilewick-asks-media');
        const ended = () => announce('tilewick-ended-media');
        let result;
        try {
          result = apply(original, this, args);
        } catch (error) {
          ended();
          throw error;
        }
        try { apply(then, result, [ended, ended]); } catch (error) { ended(); }
        return result;
      },
    }[name];
  }
})();)";

// The client's world: the origin is this world's view of its own document's origin, which the
// page cannot change. It is the document's real origin, not the one its address names: an
// empty frame has its creator's, a sandboxed frame an opaque one ("null"). The listeners
// capture, so no page listener on the window runs before them to stop the events.
constexpr const char* kListeningScript = R"((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tilewickAsks;
  const post = handler.postMessage.bind(handler);
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  const documentId = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  const top = window === window.top;
  const activation = () => !!(navigator.userActivation && navigator.userActivation.isActive);
  for (const kind of ['dialog', 'media', 'print']) {
    window.addEventListener('tilewick-asks-' + kind, () => post({
      kind, origin: window.origin, top, documentId, activation: activation() }), true);
    window.addEventListener('tilewick-ended-' + kind, () => post({ kind, documentId, ended: true }),
                            true);
  }
})();)";



std::optional<RequestSenders::Kind> kindNamed(const std::string& name) {
  if (name == "dialog") return RequestSenders::Kind::Dialog;
  if (name == "media") return RequestSenders::Kind::Media;
  if (name == "print") return RequestSenders::Kind::Print;
  return std::nullopt;
}

}  // namespace

RequestSenders::RequestSenders(WebKitUserContentManager* userContent, const char* clientWorld) {
  addDocumentStartScript(userContent, kAnnouncingScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  addDocumentStartScript(userContent, kListeningScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                         clientWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(userContent, kHandlerName,
                                                                       clientWorld);
  const std::string signal = std::string("script-message-received::") + kHandlerName;
  connection_ = connectSignal(userContent, signal.c_str(), handleMessage, this);
}

std::optional<AskingDocument> RequestSenders::take(Kind kind) {
  std::deque<Announcement>& queue = pending(kind);
  const gint64 now = g_get_monotonic_time();
  while (!queue.empty()) {
    Announcement announcement = std::move(queue.front());
    queue.pop_front();
    if (now - announcement.monotonicMicroseconds <= announcementLifetime(kind)) {
      return std::move(announcement.document);
    }
  }
  return std::nullopt;
}

void RequestSenders::forget() {
  for (std::deque<Announcement>& queue : pending_) queue.clear();
}

void RequestSenders::announce(Kind kind, AskingDocument document) {
  pending(kind).push_back(Announcement{std::move(document), g_get_monotonic_time()});
}

void RequestSenders::withdraw(Kind kind, const std::string& documentId) {
  std::deque<Announcement>& queue = pending(kind);
  auto found = std::find_if(queue.begin(), queue.end(), [&](const Announcement& announcement) {
    return announcement.document.documentId == documentId;
  });
  if (found != queue.end()) queue.erase(found);
}

void RequestSenders::handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer self) {
  auto& senders = *static_cast<RequestSenders*>(self);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!message || !jsc_value_is_object(message)) return;
  const std::optional<Kind> kind = kindNamed(stringProperty(message, "kind").value_or(""));
  const std::optional<std::string> documentId = stringProperty(message, "documentId");
  if (!kind || !documentId) return;
  if (booleanProperty(message, "ended")) {
    senders.withdraw(*kind, *documentId);
    return;
  }
  AskingDocument document;
  document.origin = stringProperty(message, "origin").value_or("null");
  document.topFrame = booleanProperty(message, "top");
  document.documentId = *documentId;
  document.userActivation = booleanProperty(message, "activation");
  senders.announce(*kind, std::move(document));
}

}  // namespace tilewick
