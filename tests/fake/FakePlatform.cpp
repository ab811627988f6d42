#include "fake/FakePlatform.h"

namespace tilewick {

void FakeWindow::center() {
  ++centerCount;
  Rect area = screen ? screen->visibleFrame : Rect{0, 0, 1440, 900};
  currentFrame.x = area.x + (area.width - currentFrame.width) / 2;
  currentFrame.y = area.y + (area.height - currentFrame.height) / 2;
}

std::unique_ptr<Window> FakePlatform::createWindow() {
  auto window = std::make_unique<FakeWindow>();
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
