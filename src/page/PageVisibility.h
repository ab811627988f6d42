#pragma once

#include "base/Lifetime.h"
#include "platform/ScreenState.h"
#include "platform/WebView.h"

#include <memory>

namespace tilewick {

// Whether the page should render, given what the screen shows: nobody sees a locked screen
// or sleeping displays.
bool pageShouldRender(bool screenLocked, bool displaysAsleep);

// Keeps the page hidden to the engine while nobody can see it, so that a locked screen costs
// no frames all night, and shows it again the moment the screen is back. Runs whether or not
// the activity monitor does; page calls (the activity snapshots among them) keep reaching the
// hidden page.
class PageVisibility {
 public:
  PageVisibility(ScreenState& screen, WebView& webView);
  PageVisibility(const PageVisibility&) = delete;
  PageVisibility& operator=(const PageVisibility&) = delete;

  // Begins following the screen and applies its present state.
  void start();
  bool pageVisible() const { return visible_; }

 private:
  void update();

  ScreenState& screen_;
  WebView& webView_;
  std::unique_ptr<PresenceSubscription> subscription_;
  bool visible_ = true;
  Lifetime lifetime_;
};

}  // namespace tilewick
