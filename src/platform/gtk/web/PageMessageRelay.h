#pragma once

#include "base/Json.h"

#include <jsc/jsc.h>

#include <string>

namespace tilewick {

// Page messages reach the client's script message handler only through a relay: the handler
// lives in the client's own script world, and the relay, injected there into the top frame
// alone, is the only script that posts to it. The page script (the page's world, top frame)
// hands each message to the relay as a DOM event whose detail is the message's JSON text; the
// relay decodes it and posts it together with the address of the document it runs in.
//
// Frames have no relay, and the page's world has no handler, so neither can post at all.

// The DOM event the page script dispatches on its window; page_script.js names it too.
inline constexpr const char* kPageMessageEventName = "tilewick-native-message";

// The relay's source, posting to the handler of this name.
std::string pageMessageRelayScript(const std::string& handlerName);

// What the relay posted: the page's message and the address of the document that posted it.
struct RelayedMessage {
  JsonValue message;
  std::string senderUrl;
};

// Reads the relay's envelope {url, message} (message as jsonFromJavaScriptValue reads it).
// Anything else reads as a null message from an empty address. Never throws.
RelayedMessage unwrapRelayedMessage(JSCValue* envelope);

}  // namespace tilewick
