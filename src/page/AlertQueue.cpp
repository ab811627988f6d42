#include "page/AlertQueue.h"

#include <utility>

namespace tilewick {

// An alert runs a modal loop in which other work of the client goes on; whatever asks for an
// alert from there finds one open and waits in line. The next is shown only once the open one
// has closed, from the call that showed the first.
void AlertQueue::show(AlertDescription alert, std::function<void(const AlertResponse&)> answered) {
  waiting_.push_back(Waiting{std::move(alert), std::move(answered)});
  if (showing_) return;
  showing_ = true;
  while (!waiting_.empty()) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    const AlertResponse response = dialogs_.runAlert(next.alert);
    if (next.answered) next.answered(response);
  }
  showing_ = false;
}

}  // namespace tilewick
