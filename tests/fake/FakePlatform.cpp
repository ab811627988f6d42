#include "fake/FakePlatform.h"

namespace tilewick {

void FakeWindow::center() {
  ++centerCount;
  Rect area = screen ? screen->visibleFrame : Rect{0, 0, 1440, 900};
  currentFrame.x = area.x + (area.width - currentFrame.width) / 2;
  currentFrame.y = area.y + (area.height - currentFrame.height) / 2;
}

namespace {

class FakeObservation : public PresenceSubscription {
 public:
  explicit FakeObservation(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
  ~FakeObservation() override { onEnd_(); }

 private:
  std::function<void()> onEnd_;
};

}  // namespace

std::unique_ptr<PresenceSubscription> FakeScreenState::observe(std::function<void()> onChange) {
  auto entry = observers_.insert(observers_.end(), std::move(onChange));
  return std::make_unique<FakeObservation>([this, entry] { observers_.erase(entry); });
}

void FakeScreenState::setLocked(bool value) {
  locked = value;
  notify();
}

void FakeScreenState::setAsleep(bool value) {
  asleep = value;
  notify();
}

void FakeScreenState::notify() {
  auto observers = observers_;
  for (auto& observer : observers) observer();
}

std::unique_ptr<Window> FakePlatform::createWindow() {
  auto window = std::make_unique<FakeWindow>();
  window->windowAbilities = windowAbilities;
  windows.push_back(window.get());
  return window;
}

std::unique_ptr<WebView> FakePlatform::createWebView(const WebViewConfiguration& configuration) {
  auto view = std::make_unique<FakeWebView>(configuration);
  webViews.push_back(view.get());
  return view;
}

std::unique_ptr<StatusItem> FakePlatform::createStatusItem() {
  auto item = std::make_unique<FakeStatusItem>();
  item->iconAvailable = statusIconAvailable;
  statusItems.push_back(item.get());
  return item;
}

}  // namespace tilewick
