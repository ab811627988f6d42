/*
 * Keeps the notification origins and hands them to the web context as origins allowed without
 * asking, when the context asks while starting a web process and whenever the list changes. A
 * running web process keeps the list it started with, so a change ends that process and the next
 * load starts one that asks again.
 */
#include "platform/gtk/web/WebNotificationPermissions.h"

#include <memory>

namespace tilewick {
namespace {

struct SecurityOriginDeleter {
  void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};
using SecurityOriginPtr = std::unique_ptr<WebKitSecurityOrigin, SecurityOriginDeleter>;

// Frees only the list cells; the origins they point at stay with their owners.
struct ListDeleter {
  void operator()(GList* list) const { g_list_free(list); }
};
using ListPtr = std::unique_ptr<GList, ListDeleter>;

}  // namespace

WebNotificationPermissions::WebNotificationPermissions(WebKitWebView* view,
                                                       WebKitWebContext* context,
                                                       const WebViewEvents& events,
                                                       const std::string& documentUrl)
    : view_(view),
      context_(context),
      events_(events),
      documentUrl_(documentUrl),
      initializeConnection_(connectSignal(context, "initialize-notification-permissions",
                                          handleInitializeNotificationPermissions, this)) {}

void WebNotificationPermissions::setNotificationOrigins(const std::vector<std::string>& origins) {
  notificationOrigins_ = origins;
  applyNotificationOrigins();
  // A running web process keeps the permissions it started with; the next load gets a new one.
  if (webProcessLaunched_) webkit_web_view_terminate_web_process(view_);
}

// Reaches the web processes started from now on; a page of a new origin gets a new process.
void WebNotificationPermissions::applyNotificationOrigins() {
  // The vector owns each origin and the GList only borrows them, so they stay alive through the
  // call below and are released when the function returns.
  std::vector<SecurityOriginPtr> origins;
  GList* allowed = nullptr;
  for (const std::string& origin : notificationOrigins_) {
    origins.emplace_back(webkit_security_origin_new_for_uri(origin.c_str()));
    // An address the engine cannot parse yields null; it stays in the vector, whose unique_ptr
    // does not call the deleter on null, and is left out of the list.
    if (origins.back()) allowed = g_list_prepend(allowed, origins.back().get());
  }
  // Prepending and then reversing keeps the stored order: origins a, b prepend to b, a and reverse
  // to a, b.
  ListPtr list(g_list_reverse(allowed));
  webkit_web_context_initialize_notification_permissions(context_, list.get(), nullptr);
}

void WebNotificationPermissions::handleInitializeNotificationPermissions(WebKitWebContext*,
                                                                         gpointer self) {
  auto& permissions = *static_cast<WebNotificationPermissions*>(self);
  // From now on a process holds the list, so setNotificationOrigins must end it for a change to
  // reach pages.
  permissions.webProcessLaunched_ = true;
  permissions.applyNotificationOrigins();
}

gboolean WebNotificationPermissions::answer(WebKitPermissionRequest* request) {
  if (!events_.decideNotificationPermission) return FALSE;
  if (events_.decideNotificationPermission(NotificationPermissionRequest{documentUrl_})) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace tilewick
