#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <functional>

namespace tilewick {

// The client's own alerts that no page waits on (the reports that settings cannot be saved or
// that a download failed, the question before a saved image replaces a file): one stands open
// at a time, and one asked for meanwhile waits until those before it have been answered. None
// is dropped, so neither a report nor the member's say over a file is lost.
class AlertQueue {
 public:
  explicit AlertQueue(Dialogs& dialogs) : dialogs_(dialogs) {}
  AlertQueue(const AlertQueue&) = delete;
  AlertQueue& operator=(const AlertQueue&) = delete;

  // Shows the alert now when none of the queue's is open, else after the open and waiting ones;
  // `answered` then gets the member's answer.
  void show(AlertDescription alert, std::function<void(const AlertResponse&)> answered = {});

 private:
  struct Waiting {
    AlertDescription alert;
    std::function<void(const AlertResponse&)> answered;
  };

  Dialogs& dialogs_;
  std::deque<Waiting> waiting_;
  // An alert of the queue is open; those asked for meanwhile are shown by the same run.
  bool showing_ = false;
};

}  // namespace tilewick
