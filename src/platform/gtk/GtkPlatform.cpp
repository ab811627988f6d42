#include "platform/gtk/GtkPlatform.h"

#include "platform/gtk/GtkWindowPort.h"
#include "platform/gtk/WebKitWebViewPort.h"

namespace tilewick {

GtkPlatform::GtkPlatform()
    : application_(kApplicationId), settings_(KeyFileSettingsStore::defaultPath()) {}

std::unique_ptr<Window> GtkPlatform::createWindow() {
  return std::make_unique<GtkWindowPort>(application_.gtkApplication());
}

std::unique_ptr<WebView> GtkPlatform::createWebView(const WebViewConfiguration& configuration) {
  return std::make_unique<WebKitWebViewPort>(configuration);
}

}  // namespace tilewick
