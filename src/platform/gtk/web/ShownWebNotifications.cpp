/*
 * Keeps the page's shown notifications by the engine's id, so the core's clicks and closes can
 * reach them. A shown notification gets a kept reference, a "closed" connection and a report to
 * the core. The engine's "closed" signal erases the entry and tells the core, and
 * closeNotification ends in that same signal. events_ and documentUrl_ are references, so their
 * owner must outlive this object.
 */
#include "platform/gtk/web/ShownWebNotifications.h"

namespace tilewick {

ShownWebNotifications::ShownWebNotifications(WebKitWebView* view, const WebViewEvents& events,
                                             const std::string& documentUrl)
    : events_(events),
      documentUrl_(documentUrl),
      showConnection_(connectSignal(view, "show-notification", handleShowNotification, this)) {}

gboolean ShownWebNotifications::handleShowNotification(WebKitWebView*,
                                                       WebKitNotification* notification,
                                                       gpointer self) {
  auto& shownNotifications = *static_cast<ShownWebNotifications*>(self);
  // Without a show handler it returns FALSE and keeps no entry, leaving the notification to other
  // handlers.
  if (!shownNotifications.events_.onShowNotification) return FALSE;
  const std::uint64_t id = webkit_notification_get_id(notification);
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  // operator[] creates the entry, or reuses one with the same id, whose reference and connection
  // the next two assignments replace.
  ShownNotification& shown = shownNotifications.notifications_[id];
  shown.notification = GObjectRef<WebKitNotification>::refSink(notification);
  shown.closed = connectSignal(notification, "closed", handleNotificationClosed, self);
  shownNotifications.events_.onShowNotification(WebNotification{
      id, title ? title : "", body ? body : "", shownNotifications.documentUrl_});
  return TRUE;
}

void ShownWebNotifications::handleNotificationClosed(WebKitNotification* notification,
                                                     gpointer self) {
  auto& shownNotifications = *static_cast<ShownWebNotifications*>(self);
  const std::uint64_t id = webkit_notification_get_id(notification);
  // An id that is not held, because it was never kept or is already erased, is not reported, so
  // each shown notification is reported closed at most once.
  if (shownNotifications.notifications_.erase(id) == 0) return;
  if (shownNotifications.events_.onNotificationClosed) {
    shownNotifications.events_.onNotificationClosed(id);
  }
}

void ShownWebNotifications::notificationClicked(std::uint64_t id) {
  auto found = notifications_.find(id);
  // Ids that are not held are ignored, both here and in closeNotification.
  if (found == notifications_.end()) return;
  webkit_notification_clicked(found->second.notification.get());
}

void ShownWebNotifications::closeNotification(std::uint64_t id) {
  auto found = notifications_.find(id);
  if (found == notifications_.end()) return;
  // Keeps the notification alive through its "closed" signal, which erases the entry.
  GObjectRef<WebKitNotification> notification = found->second.notification;
  webkit_notification_close(notification.get());
}

}  // namespace tilewick
