#pragma once

#include "platform/gtk/GObjectHandles.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string_view>

namespace tilewick {

// The application's icon as SVG text, embedded at build time.
std::string_view applicationIconSvg();
// The icon drawn at the given size in pixels; empty when it cannot be drawn.
GObjectRef<GdkPixbuf> applicationIcon(int size);

// The icon every window of the client shows in window lists and task bars: the icon theme's
// icon of this name where the theme has it (an installed client), else the embedded drawing.
void installDefaultWindowIcon(const char* iconName);

// A new image of the application's icon, `size` application pixels square, drawn for the
// widget's scale factor (and drawn again when that changes), so it stays sharp at scale 2.
GtkWidget* applicationIconImage(int size);

}  // namespace tilewick
