#include "page/PageVisibility.h"

namespace tilewick {

bool pageShouldRender(bool screenLocked, bool displaysAsleep) {
  return !screenLocked && !displaysAsleep;
}

PageVisibility::PageVisibility(ScreenState& screen, WebView& webView)
    : screen_(screen), webView_(webView) {}

void PageVisibility::start() {
  subscription_ = screen_.observe(lifetime_.guard([this] { update(); }));
  update();
}

// The engine is told only of changes: every lock signal and blanking notice arrives here,
// most of them repeating what is already known.
void PageVisibility::update() {
  const bool visible = pageShouldRender(screen_.isScreenLocked(), screen_.areDisplaysAsleep());
  if (visible == visible_) return;
  visible_ = visible;
  webView_.setPageVisible(visible);
}

}  // namespace tilewick
