#pragma once

#include "platform/WebView.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace tilewick {

// A navigation the engine asks about, in the core's terms.
NavigationAction navigationActionOf(WebKitNavigationAction* action);

// The address the request names as its referrer, if any (null request: none).
std::optional<std::string> referrerOf(WebKitURIRequest* request);

}  // namespace tilewick
