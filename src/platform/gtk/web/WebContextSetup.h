#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

namespace tilewick {

// The engine's context for the view: the member's website data, cookies and cache in private
// folders named by the configuration's storage name, server certificates the system does not
// trust refused, the client's module for the web process when it is found, and the
// configuration's cache model and memory limit.
GObjectRef<WebKitWebContext> createWebContext(const WebViewConfiguration& configuration);

}  // namespace tilewick
