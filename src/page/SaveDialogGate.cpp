#include "page/SaveDialogGate.h"

namespace tilewick {

bool SaveDialogGate::mayOpen() const {
  if (open_) return false;
  return !inputCountAtDismissal_ || webView_.memberInputCount() != *inputCountAtDismissal_;
}

void SaveDialogGate::closed(bool placeChosen) {
  open_ = false;
  if (placeChosen) {
    inputCountAtDismissal_.reset();
  } else {
    inputCountAtDismissal_ = webView_.memberInputCount();
  }
}

}  // namespace tilewick
