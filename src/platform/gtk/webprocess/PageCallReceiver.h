#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace tilewick {

// Runs in the engine's web process: calls the page's functions that the client sends as
// messages, after checking the top document's origin at that moment. Nothing is compiled per
// call, so a call that repeats every second leaves nothing behind in the script engine.
class PageCallReceiver {
 public:
  static void attach(WebKitWebExtension* extension);

 private:
  static void handlePageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer);
  static gboolean handleMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer);
  static void call(WebKitWebPage* page, const std::string& origin, const std::string& function,
                   const std::string& argumentsJson);
};

}  // namespace tilewick
