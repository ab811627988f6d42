/*
 * Turns WebKit's navigation action into the core's NavigationAction: the requested address, a
 * coarse navigation type, the user-gesture and redirect flags, and the request's Referer header.
 */
#include "platform/gtk/web/NavigationActionConversion.h"

namespace tilewick {
namespace {

// Resubmitted forms also count as FormSubmitted; every engine type not listed here becomes Other.
NavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
    default: return NavigationType::Other;
  }
}

std::optional<std::string> requestUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // A missing request, a null address and an empty address all give nullopt, so the core never
  // sees an empty address.
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

}  // namespace

// The engine writes the starting document's address into the request as its referrer.
std::optional<std::string> referrerOf(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  // The header name follows HTTP's own spelling. A null request, missing headers or a missing
  // header all give a null pointer here.
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  // An empty Referer value counts as none, the same as an absent one.
  if (!referrer || !*referrer) return std::nullopt;
  return std::string(referrer);
}

NavigationAction navigationActionOf(WebKitNavigationAction* action) {
  // The request is fetched twice, once inside requestUri and once here for its referrer.
  return NavigationAction{requestUri(action),
                          navigationType(webkit_navigation_action_get_navigation_type(action)),
                          webkit_navigation_action_is_user_gesture(action) != FALSE,
                          webkit_navigation_action_is_redirect(action) != FALSE,
                          referrerOf(webkit_navigation_action_get_request(action))};
}

}  // namespace tilewick
