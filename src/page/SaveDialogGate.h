#pragma once

#include "platform/WebView.h"

#include <cstdint>
#include <optional>

namespace tilewick {

// The save dialogs a page opens (downloads, saved images): one at a time, and once the member
// has dismissed one, none again until the member has clicked in the page, so a page cannot put
// the dialog back each time it is closed. A key does not count: typing in the page is no answer
// to a dialog the member did not ask for. A dialog that does not follow the member's click saves
// nothing for a moment, so keys meant for the page cannot save a file.
class SaveDialogGate {
 public:
  explicit SaveDialogGate(const WebView& webView) : webView_(webView) {}

  // Whether a page's request may open a save dialog now.
  bool mayOpen() const;
  // How long a dialog opened now takes no accept: none right after the member's click.
  double acceptDelaySeconds() const;
  // A save dialog opened; it counts as open until closed() is called.
  void opened() { open_ = true; }
  // The open save dialog ended: with a place chosen, or dismissed.
  void closed(bool placeChosen);

  // A dialog this long after the member's click (and no key since) follows it.
  static constexpr double kClickFollowSeconds = 10;
  static constexpr double kUnaskedAcceptDelaySeconds = 1;

 private:
  const WebView& webView_;
  bool open_ = false;
  // The member's click count when the last dialog was dismissed; nothing after a chosen place.
  std::optional<std::uint64_t> clickCountAtDismissal_;
};

}  // namespace tilewick
