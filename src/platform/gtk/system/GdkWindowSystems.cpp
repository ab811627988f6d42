#include "platform/gtk/system/GdkWindowSystems.h"

#include "platform/gtk/system/WaylandOutputReader.h"
#include "platform/gtk/support/X11Handles.h"

#include <gdk/gdk.h>

namespace tilewick {
namespace {

// XWayland's screen, read on a short connection of its own before GDK opens any display.
std::optional<ScreenSize> x11ScreenSize() {
  const char* name = g_getenv("DISPLAY");
  if (!name || !*name) return std::nullopt;
  XDisplayPtr display(XOpenDisplay(name));
  if (!display) return std::nullopt;
  const int screen = DefaultScreen(display.get());
  return ScreenSize{DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)};
}

}  // namespace

WindowSystemFacts GdkWindowSystems::facts() {
  const char* backend = g_getenv("GDK_BACKEND");
  WindowSystemFacts facts{backend && *backend, {}, std::nullopt};
  if (facts.userChose) return facts;
  facts.outputs = WaylandOutputReader::read();
  // Only a Wayland session has outputs here; its DISPLAY is XWayland's.
  if (!facts.outputs.empty()) facts.x11Screen = x11ScreenSize();
  return facts;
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
