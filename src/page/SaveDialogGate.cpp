/*
 * Limits page save dialogs. opened and closed track the one open dialog and record the click count
 * when a dialog is dismissed; mayOpen compares that count with the view's current one.
 */
#include "page/SaveDialogGate.h"

namespace tilewick {

bool SaveDialogGate::mayOpen() const {
  if (open_) return false;
  // Example: dismissed at click count 7, the gate stays shut while the count is 7 and opens at 8.
  return !clickCountAtDismissal_ || webView_.memberClickCount() != *clickCountAtDismissal_;
}

double SaveDialogGate::acceptDelaySeconds() const {
  const std::optional<double> sinceClick = webView_.secondsSinceMemberClick();
  const bool followsClick =
      sinceClick && *sinceClick <= kClickFollowSeconds && !webView_.typedSinceMemberClick();
  return followsClick ? 0 : kUnaskedAcceptDelaySeconds;
}

void SaveDialogGate::closed(bool placeChosen) {
  open_ = false;
  if (placeChosen) {
    clickCountAtDismissal_.reset();
  } else {
    clickCountAtDismissal_ = webView_.memberClickCount();
  }
}

}  // namespace tilewick
