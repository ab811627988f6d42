#pragma once

#include "platform/WebView.h"

#include <gtk/gtk.h>

namespace tilewick {

// A web view of the GTK port, drawn by a widget that the port's window shows as its content.
// Every web view the port makes is one (GtkPlatform::createWebView), so the port's window takes
// each web view it is given as one.
class WebViewWidget : public WebView {
 public:
  // The view with its covers, owned by the web view; a window holds its own reference.
  virtual GtkWidget* widget() const = 0;
};

}  // namespace tilewick
