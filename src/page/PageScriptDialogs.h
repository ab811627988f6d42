#pragma once

#include "page/FramePowers.h"
#include "platform/Dialogs.h"
#include "platform/Scheduler.h"
#include "platform/WebView.h"

#include <optional>
#include <set>
#include <string>

namespace tilewick {

// The pages' alert, confirm and prompt. A dialog speaks in the client's name only for the
// campus's top document (and frames of its origin, which are campus content); any other
// document's dialog names that document's origin, so it cannot ask for a password as the
// client. A dialog whose asker is unknown is refused without being shown. From a document's
// second dialog in quick succession on, the dialog offers to stop that document's dialogs; once
// the member chose so, its dialogs answer at once until the document is replaced.
class PageScriptDialogs {
 public:
  PageScriptDialogs(Dialogs& dialogs, Scheduler& scheduler, const FrameRequesters& requesters)
      : dialogs_(dialogs), scheduler_(scheduler), requesters_(requesters) {}
  PageScriptDialogs(const PageScriptDialogs&) = delete;
  PageScriptDialogs& operator=(const PageScriptDialogs&) = delete;

  // Shows the dialog and returns the member's answer; refused dialogs answer as dismissed (an
  // alert returns, confirm false, prompt null).
  ScriptDialogAnswer run(const ScriptDialogRequest& request);

  // A dialog that follows the same document's last one within this time offers the stop.
  static constexpr double kFloodSeconds = 3;

 private:
  AlertDescription describe(const ScriptDialogRequest& request, bool offerStop) const;

  Dialogs& dialogs_;
  Scheduler& scheduler_;
  const FrameRequesters& requesters_;
  // The document whose dialog ended last, and when.
  std::optional<std::string> lastDocument_;
  double lastEnded_ = 0;
  std::set<std::string> silenced_;
};

}  // namespace tilewick
