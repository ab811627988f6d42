#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilewick {

// The application's icon drawn at build time, one PNG picture per size in pixels, smallest
// first.
struct EmbeddedIconPng {
  int size;
  std::string_view bytes;
};
const std::vector<EmbeddedIconPng>& applicationIconPngs();
// The icon at the given size in pixels: the picture of that size, else the next larger one
// scaled down; empty when it cannot be decoded.
GObjectRef<GdkPixbuf> applicationIcon(int size);

// The icon every window of the client shows in window lists and task bars: the icon theme's
// icon named after the running application where the theme has it (an installed client), else
// the embedded drawing. Called before a window is first shown rather than at startup, where
// looking the icon up (or drawing it) would delay the page; only the first call counts.
void installDefaultWindowIcon();

// The icon theme folder of the build tree the running program belongs to, when it holds the
// named icon: a client run from there has no icon in the desktop's themes yet.
std::optional<std::string> buildTreeIconThemeFolder(const std::string& iconName);

// A new image of the application's icon, `size` application pixels square, drawn for the
// widget's scale factor (and drawn again when that changes), so it stays sharp at scale 2.
GtkWidget* applicationIconImage(int size);

}  // namespace tilewick
