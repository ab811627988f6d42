/*
 * Builds the GTK port's members and creates its windows, web views and status items on demand.
 */
#include "platform/gtk/GtkPlatform.h"

#include "platform/gtk/shell/AppIndicatorStatusItem.h"
#include "platform/gtk/shell/GtkWindowPort.h"
#include "platform/gtk/web/WebKitWebViewPort.h"

namespace tilewick {

// Members are built in declaration order, so application_ exists before dialogs_, menuBar_ and
// editingTarget_ take its GtkApplication.
GtkPlatform::GtkPlatform()
    : application_(kApplicationId),
      settings_(KeyFileSettingsStore::defaultPath()),
      dialogs_(application_.gtkApplication()),
      menuBar_(application_.gtkApplication()),
      editingTarget_(application_.gtkApplication()),
      files_(TILEWICK_INSTALLED_EXECUTABLE) {}

std::unique_ptr<Window> GtkPlatform::createWindow() {
  return std::make_unique<GtkWindowPort>(application_.gtkApplication());
}

std::unique_ptr<WebView> GtkPlatform::createWebView(const WebViewConfiguration& configuration) {
  return std::make_unique<WebKitWebViewPort>(configuration);
}

std::unique_ptr<StatusItem> GtkPlatform::createStatusItem() {
  // The status item uses the application id as its indicator id.
  return std::make_unique<AppIndicatorStatusItem>(kApplicationId);
}

}  // namespace tilewick
