#pragma once

#include "platform/gtk/GObjectHandles.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace tilewick {

// The application's icon as SVG text, embedded at build time.
std::string_view applicationIconSvg();
// The icon drawn at the given size in pixels; empty when it cannot be drawn.
GObjectRef<GdkPixbuf> applicationIcon(int size);

}  // namespace tilewick
