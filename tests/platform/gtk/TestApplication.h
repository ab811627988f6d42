#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace tilewick {

// The one registered application of the port tests, or null without an X display or a session
// bus. GIO refuses a second registered application in the same process, so every test that
// needs application windows or actions shares this one; it stays exported until the process
// ends.
inline GtkApplication* sharedTestApplication() {
  static GObjectRef<GtkApplication> application = []() -> GObjectRef<GtkApplication> {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !gtk_init_check(nullptr, nullptr)) return {};
    auto created = GObjectRef<GtkApplication>::adopt(
        gtk_application_new("app.tilewick.PortTests", G_APPLICATION_NON_UNIQUE));
    // Registering runs startup, after which GTK accepts application windows and actions.
    if (!g_application_register(G_APPLICATION(created.get()), nullptr, nullptr)) return {};
    return created;
  }();
  return application.get();
}

}  // namespace tilewick
