#pragma once

#include "platform/WebView.h"

#include <gio/gio.h>
#include <glib.h>

#include <optional>

namespace tilewick {

// What the engine's load errors mean to the core: the failure of a load as the member is told
// about it.

// The error that means "this load was replaced by another one" rather than "it failed".
bool isLoadCancellation(const GError* error);

// The failure of a load the engine reports with this error, for the address it names (null or
// empty when none). refusedResponseStatus is the status of the document's answer the client
// refused during this load, if it did.
LoadFailure loadFailureFrom(const GError* error, const char* uri,
                            std::optional<int> refusedResponseStatus);

// The failure of a load whose server certificate the engine refused with these faults.
LoadFailure certificateFailureFrom(const char* failingUri, GTlsCertificateFlags errors);

}  // namespace tilewick
