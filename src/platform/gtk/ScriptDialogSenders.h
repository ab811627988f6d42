#pragma once

#include "platform/gtk/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace tilewick {

// Finds out which document asked for a script dialog, which WebKitGTK's "script-dialog" does
// not say. A script in the page's world of every frame wraps alert, confirm and prompt so that
// each, just before it runs, dispatches a DOM event on its own window; a script of the client's
// world in every frame hears it and posts the origin of its own document, which the page
// cannot change, to a handler of that world. The origin waits here as the announcement that
// the next dialog takes.
//
// A frame can announce only its own origin. A dialog that nobody announced (a script that dug
// out an unwrapped alert) has no sender. An announcement lapses after a second, when the
// dialog it announced ended or was not shown, and when a new document commits.
class ScriptDialogSenders {
 public:
  // Adds both scripts and the handler to the views that use this content manager.
  ScriptDialogSenders(WebKitUserContentManager* userContent, const char* clientWorld);
  ScriptDialogSenders(const ScriptDialogSenders&) = delete;
  ScriptDialogSenders& operator=(const ScriptDialogSenders&) = delete;

  // The origin ("https://host[:port]", "null" for an opaque one) of the document that
  // announced the dialog now asked for; nothing when none did. Each announcement is taken once.
  std::optional<std::string> takeSender();
  // A new top document committed: what was announced before belongs to the old one.
  void forget() { pending_.reset(); }

  static constexpr const char* kHandlerName = "tilewickDialog";

 private:
  struct Announcement {
    std::string origin;
    gint64 monotonicMicroseconds = 0;
  };

  static void handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer self);

  SignalConnection connection_;
  std::optional<Announcement> pending_;
};

}  // namespace tilewick
