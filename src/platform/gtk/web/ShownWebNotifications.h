#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>

namespace tilewick {

// The page's notifications while they are shown, by their id: the core shows each on the
// desktop, hears when the page closes it, and passes on the member's click or close.
class ShownWebNotifications {
 public:
  // events and documentUrl are the view's, read when a notification arrives or closes.
  ShownWebNotifications(WebKitWebView* view, const WebViewEvents& events,
                        const std::string& documentUrl);
  ShownWebNotifications(const ShownWebNotifications&) = delete;
  ShownWebNotifications& operator=(const ShownWebNotifications&) = delete;

  void notificationClicked(std::uint64_t id);
  void closeNotification(std::uint64_t id);

 private:
  static gboolean handleShowNotification(WebKitWebView*, WebKitNotification* notification,
                                         gpointer self);
  static void handleNotificationClosed(WebKitNotification* notification, gpointer self);

  struct ShownNotification {
    GObjectRef<WebKitNotification> notification;
    SignalConnection closed;
  };

  const WebViewEvents& events_;
  const std::string& documentUrl_;
  SignalConnection showConnection_;
  std::map<std::uint64_t, ShownNotification> notifications_;
};

}  // namespace tilewick
