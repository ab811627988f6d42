#pragma once

#include "platform/WebView.h"

#include <string>

namespace tilewick {

// The error overlay's explanation of a failed load, in the member's words rather than the
// engine's: one text for each kind of failure, a certificate's naming the server and the reason.
std::string loadFailureText(const LoadFailure& failure);

// The explanation when the page's process died again soon after a restart (marked for
// translation; tr() gives the member's words).
extern const char* const kWebProcessDiedText;

}  // namespace tilewick
