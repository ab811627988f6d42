/*
 * Runs a page's alert, confirm or prompt through the native alert. run refuses a request that has
 * no sender or comes from a silenced document. It then offers the stop check box by comparing the
 * sender with the last dialog's document and end time. describe builds the title, buttons and
 * prompt field. The flood state is updated after the alert returns, so the gap runs from one
 * dialog's end to the next request.
 */
#include "page/PageScriptDialogs.h"

#include "base/MessageCatalogue.h"
#include "base/Lifetime.h"

namespace tilewick {
namespace {

const char* const kScriptDialogTitle = "Tilewick";

// How a dialog of another site introduces itself: by the origin of the frame that asked, or as
// an embedded page when that frame has no origin of its own (a sandboxed or data: frame).
void nameForeignDialog(AlertDescription& alert, const RequestingDocument& sender) {
  alert.title = sender.shownName();
  alert.messageText = sender.origin ? tr("{1} 上的网页显示：", {sender.shownName()})
                                    : tr("嵌入的网页显示：");
  alert.applicationIcon = false;
}

}  // namespace

ScriptDialogAnswer PageScriptDialogs::run(const ScriptDialogRequest& request) {
  TILEWICK_ASSERT_MAIN_THREAD(scheduler_);
  // A refused dialog gets a default-constructed answer and nothing is shown.
  if (!request.sender || silenced_.count(request.sender->documentId)) return ScriptDialogAnswer{};
  const std::string& document = request.sender->documentId;
  // Example: the document's last dialog ended at 10.0 s and it asks again at 12.5 s; 2.5 < 3, so
  // the box is offered, but at 13.0 s it would not be.
  const bool offerStop =
      lastDocument_ == document && scheduler_.now() - lastEnded_ < kFloodSeconds;
  const AlertResponse response = dialogs_.runAlert(describe(request, offerStop));
  lastDocument_ = document;
  lastEnded_ = scheduler_.now();
  // A tick counts only on a box that was offered, and it takes effect from the document's next
  // request.
  if (offerStop && response.checkBoxTicked) silenced_.insert(document);
  ScriptDialogAnswer answer;
  // Only the first button confirms; a dismissal with no button is an empty optional, compares
  // unequal and reads as not confirmed.
  answer.confirmed = response.button == std::optional<std::size_t>(0);
  if (request.kind == ScriptDialogKind::Prompt && answer.confirmed) {
    // A confirmed prompt with no field text answers an empty string rather than none.
    answer.text = response.fieldTexts.empty() ? std::string() : response.fieldTexts.front();
  }
  return answer;
}

AlertDescription PageScriptDialogs::describe(const ScriptDialogRequest& request,
                                             bool offerStop) const {
  AlertDescription alert;
  const RequestingDocument sender =
      requesters_.fromOrigin(request.sender->origin, request.sender->topFrame);
  if (isCampus(sender.requester)) {
    alert.title = kScriptDialogTitle;
    alert.messageText = kScriptDialogTitle;
  } else {
    nameForeignDialog(alert, sender);
  }
  alert.informativeText = request.message;
  if (request.kind == ScriptDialogKind::Alert) {
    alert.buttons = {tr("好")};
    // The alert's single button is also its cancel button, so Escape chooses index 0 as well.
    alert.cancelButton = 0;
  } else {
    alert.buttons = {tr("确定"), tr("取消")};
    alert.cancelButton = 1;
  }
  if (request.kind == ScriptDialogKind::Prompt) {
    AlertTextField field;
    field.text = request.defaultText;
    field.width = 320;
    field.height = 24;
    alert.textFields.push_back(field);
  }
  if (offerStop) alert.checkBoxLabel = tr("不再显示此网页的对话框");
  alert.defaultButton = 0;
  return alert;
}

}  // namespace tilewick
