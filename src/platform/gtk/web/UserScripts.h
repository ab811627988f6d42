#pragma once

#include <webkit2/webkit2.h>

namespace tilewick {

// Adds a script that runs at the start of every document of these frames, in the page's own
// world (world null) or in the named one; the manager keeps its own reference.
inline void addDocumentStartScript(WebKitUserContentManager* userContent, const char* source,
                                   WebKitUserContentInjectedFrames frames,
                                   const char* world = nullptr) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source, frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                     nullptr, nullptr);
  webkit_user_content_manager_add_script(userContent, script);
  webkit_user_script_unref(script);
}

}  // namespace tilewick
