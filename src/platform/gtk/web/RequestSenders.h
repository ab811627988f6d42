#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <array>
#include <deque>
#include <optional>
#include <string>

namespace tilewick {

// Finds out which document asked for a script dialog, a device (getUserMedia, getDisplayMedia)
// or printing, which WebKitGTK's signals for them do not say. A script in the page's world of
// every frame wraps those functions so that each, just before it runs, dispatches a DOM event
// on its own window; a script of the client's world in every frame hears it and posts what it
// sees of its own document — its origin, whether it is the top one, an id of the document and
// its user activation, none of which the page can change — to a handler of that world. The
// announcement waits here for the request it announced.
//
// A frame can announce only itself. A request that nobody announced (a script that dug out an
// unwrapped function) has no asker. An announcement lapses after a while, when the request it
// announced ended without being taken (refused by the engine, never shown), and when a new top
// document commits.
class RequestSenders {
 public:
  enum class Kind { Dialog, Media, Print };

  // Adds both scripts and the handler to the views that use this content manager.
  RequestSenders(WebKitUserContentManager* userContent, const char* clientWorld);
  RequestSenders(const RequestSenders&) = delete;
  RequestSenders& operator=(const RequestSenders&) = delete;

  // The document that announced the request of this kind now made, oldest first; nothing when
  // none did. Each announcement is taken once.
  std::optional<AskingDocument> take(Kind kind);
  // A new top document committed: what was announced before belongs to the old one.
  void forget();

  static constexpr const char* kHandlerName = "tilewickAsks";

 private:
  struct Announcement {
    AskingDocument document;
    gint64 monotonicMicroseconds = 0;
  };

  static void handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer self);
  void announce(Kind kind, AskingDocument document);
  // The request of this document announced last ended without being taken.
  void withdraw(Kind kind, const std::string& documentId);
  std::deque<Announcement>& pending(Kind kind) { return pending_[static_cast<std::size_t>(kind)]; }

  SignalConnection connection_;
  std::array<std::deque<Announcement>, 3> pending_;
};

}  // namespace tilewick
