#pragma once

#include "platform/WebView.h"

#include <cstdint>
#include <optional>

namespace tilewick {

// The save dialogs a page opens (downloads, saved images): one at a time, and once the member
// has dismissed one, none again until the member has pressed a key or a mouse button in the
// page, so a page cannot put the dialog back each time it is closed.
class SaveDialogGate {
 public:
  explicit SaveDialogGate(const WebView& webView) : webView_(webView) {}

  // Whether a page's request may open a save dialog now.
  bool mayOpen() const;
  // A save dialog opened; it counts as open until closed() is called.
  void opened() { open_ = true; }
  // The open save dialog ended: with a place chosen, or dismissed.
  void closed(bool placeChosen);

 private:
  const WebView& webView_;
  bool open_ = false;
  // The member's input count when the last dialog was dismissed; nothing after a chosen place.
  std::optional<std::uint64_t> inputCountAtDismissal_;
};

}  // namespace tilewick
