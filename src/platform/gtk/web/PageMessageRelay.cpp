#include "platform/gtk/web/PageMessageRelay.h"

#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/web/JavaScriptValueConversion.h"

#include <memory>
#include <optional>

namespace tilewick {
namespace {

// Everything the relay uses is taken when the document starts; it runs in the client's world,
// where the page's scripts never run, and reads the address from the engine, which the page
// cannot make lie. The page script tags what JSON has no text for (NaN and the infinities) and
// every text that could pass for such a tag, so that the reviver tells them apart exactly.
constexpr const char* kRelaySource = R"((function (handlerName, eventName) {
  'use strict';
  const handler = window.webkit.messageHandlers[handlerName];
  const postToClient = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const numberTag = '\u0000number:';
  const textTag = '\u0000text:';
  function revive(key, value) {
    if (typeof value !== 'string' || value.charCodeAt(0) !== 0) return value;
    if (value.startsWith(numberTag)) return Number(value.slice(numberTag.length));
    if (value.startsWith(textTag)) return value.slice(textTag.length);
    return value;
  }
  window.addEventListener(eventName, function (event) {
    const text = event.detail;
    if (typeof text !== 'string') return;
    let message;
    try {
      message = parse(text, revive);
    } catch (error) {
      return;
    }
    postToClient({ url: window.location.href, message: message });
  });
}))";

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

std::optional<std::string> quoted(const std::string& text) {
  return toCompactJson(JsonValue(text));
}

std::optional<std::string> textOf(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return std::nullopt;
  std::unique_ptr<GBytes, BytesUnref> bytes(jsc_value_to_string_as_bytes(value));
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return data ? std::string(data, size) : std::string();
}

}  // namespace

std::string pageMessageRelayScript(const std::string& handlerName) {
  const auto name = quoted(handlerName);
  const auto event = quoted(kPageMessageEventName);
  if (!name || !event) return {};
  return std::string(kRelaySource) + "(" + *name + ", " + *event + ");";
}

RelayedMessage unwrapRelayedMessage(JSCValue* envelope) {
  if (!envelope || !jsc_value_is_object(envelope) || jsc_value_is_array(envelope)) return {};
  // The envelope arrives as a copy of its own, made by the engine: its members are plain data.
  const auto url = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(envelope, "url"));
  const std::optional<std::string> senderUrl = textOf(url.get());
  if (!senderUrl) return {};
  const auto message =
      GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(envelope, "message"));
  return RelayedMessage{jsonFromJavaScriptValue(message.get()), *senderUrl};
}

}  // namespace tilewick
