#include "platform/gtk/GdkWindowSystems.h"

#include "platform/gtk/WaylandOutputReader.h"

#include <gdk/gdk.h>

namespace tilewick {

WindowSystemFacts GdkWindowSystems::facts() {
  const char* backend = g_getenv("GDK_BACKEND");
  return {backend && *backend, WaylandOutputReader::read()};
}

// Each order keeps the other window system as the fallback, so a session without XWayland
// (or without a compositor) still gets a window.
void GdkWindowSystems::prefer(WindowSystemPreference preference) {
  switch (preference) {
    case WindowSystemPreference::AsUserChose:
      return;
    case WindowSystemPreference::X11First:
      gdk_set_allowed_backends("x11,wayland");
      return;
    case WindowSystemPreference::WaylandFirst:
      gdk_set_allowed_backends("wayland,x11");
      return;
  }
}

}  // namespace tilewick
