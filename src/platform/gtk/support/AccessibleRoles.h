#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tilewick {

// What assistive technology (a screen reader, through AT-SPI) is told about a widget whose
// toolkit role or name says too little: a box that is really an alert, an image that is really
// the application's mark.
void setAccessibleRole(GtkWidget* widget, AtkRole role, const std::string& name);
void setAccessibleName(GtkWidget* widget, const std::string& name);
void setAccessibleDescription(GtkWidget* widget, const std::string& description);

// A drawing area whose accessible object reports ATK_STATE_BUSY while `setAccessibleBusy` says
// so (the toolkit's own drawing area has no state to tell).
GtkWidget* busyIndicatorArea();
void setAccessibleBusy(GtkWidget* busyIndicator, bool busy);

}  // namespace tilewick
