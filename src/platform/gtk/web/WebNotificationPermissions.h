#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tilewick {

// Which pages may show web notifications: those of the notification origins without asking,
// every other page when the core grants its request.
class WebNotificationPermissions {
 public:
  // events and documentUrl are the view's, read when a page asks.
  WebNotificationPermissions(WebKitWebView* view, WebKitWebContext* context,
                             const WebViewEvents& events, const std::string& documentUrl);
  WebNotificationPermissions(const WebNotificationPermissions&) = delete;
  WebNotificationPermissions& operator=(const WebNotificationPermissions&) = delete;

  void setNotificationOrigins(const std::vector<std::string>& origins);
  // Answers a page's notification permission request through the core; FALSE when the core
  // does not decide, which leaves the request to the engine.
  gboolean answer(WebKitPermissionRequest* request);

 private:
  void applyNotificationOrigins();
  static void handleInitializeNotificationPermissions(WebKitWebContext*, gpointer self);

  WebKitWebView* view_;
  WebKitWebContext* context_;
  const WebViewEvents& events_;
  const std::string& documentUrl_;
  std::vector<std::string> notificationOrigins_;
  bool webProcessLaunched_ = false;
  SignalConnection initializeConnection_;
};

}  // namespace tilewick
