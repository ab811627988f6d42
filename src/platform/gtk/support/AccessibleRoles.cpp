/*
 * Gives widgets the roles, names and descriptions that screen readers see through ATK, and defines
 * a drawing-area subclass whose accessible object can report being busy. setAccessibleBusy stores
 * a flag on the widget under kBusyKey and announces the change; the accessible type's
 * ref_state_set reads that flag back each time assistive technology asks for the state set. The
 * area's class installs that accessible type, so gtk_widget_get_accessible on a busyIndicatorArea
 * yields it.
 */
#include "platform/gtk/support/AccessibleRoles.h"

#include <gtk/gtk-a11y.h>

namespace tilewick {
namespace {

constexpr char kBusyKey[] = "tilewick-accessible-busy";

}  // namespace
}  // namespace tilewick

extern "C" {

// The accessible object of the busy indicator: a plain widget's, plus the busy state.
struct TilewickBusyAccessible {
  GtkWidgetAccessible parent;
};
struct TilewickBusyAccessibleClass {
  GtkWidgetAccessibleClass parentClass;
};
G_DEFINE_TYPE(TilewickBusyAccessible, tilewick_busy_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static AtkStateSet* tilewick_busy_accessible_ref_state_set(AtkObject* object) {
  // Starts from the plain widget's states and adds BUSY only while the flag is non-null; a stored
  // 0 is a null pointer, so clearing it leaves BUSY out.
  AtkStateSet* states =
      ATK_OBJECT_CLASS(tilewick_busy_accessible_parent_class)->ref_state_set(object);
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  if (widget && g_object_get_data(G_OBJECT(widget), tilewick::kBusyKey)) {
    atk_state_set_add_state(states, ATK_STATE_BUSY);
  }
  return states;
}

static void tilewick_busy_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(tilewick_busy_accessible_parent_class)->initialize(object, data);
  // Each busy indicator is announced as an animation rather than a plain drawing.
  atk_object_set_role(object, ATK_ROLE_ANIMATION);
}

static void tilewick_busy_accessible_class_init(TilewickBusyAccessibleClass* klass) {
  AtkObjectClass* objectClass = ATK_OBJECT_CLASS(klass);
  objectClass->ref_state_set = tilewick_busy_accessible_ref_state_set;
  objectClass->initialize = tilewick_busy_accessible_initialize;
}

static void tilewick_busy_accessible_init(TilewickBusyAccessible*) {}

struct TilewickBusyArea {
  GtkDrawingArea parent;
};
struct TilewickBusyAreaClass {
  GtkDrawingAreaClass parentClass;
};
G_DEFINE_TYPE(TilewickBusyArea, tilewick_busy_area, GTK_TYPE_DRAWING_AREA)

static void tilewick_busy_area_class_init(TilewickBusyAreaClass* klass) {
  // Makes the toolkit create the busy accessible type for each widget of this class.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                       tilewick_busy_accessible_get_type());
}

static void tilewick_busy_area_init(TilewickBusyArea*) {}

}  // extern "C"

namespace tilewick {

void setAccessibleRole(GtkWidget* widget, AtkRole role, const std::string& name) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  atk_object_set_role(accessible, role);
  atk_object_set_name(accessible, name.c_str());
}

void setAccessibleName(GtkWidget* widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

void setAccessibleDescription(GtkWidget* widget, const std::string& description) {
  atk_object_set_description(gtk_widget_get_accessible(widget), description.c_str());
}

GtkWidget* busyIndicatorArea() {
  return GTK_WIDGET(g_object_new(tilewick_busy_area_get_type(), nullptr));
}

void setAccessibleBusy(GtkWidget* busyIndicator, bool busy) {
  // The flag is stored before the notification, so a listener that reads the state set at once
  // sees the new value.
  g_object_set_data(G_OBJECT(busyIndicator), kBusyKey, GINT_TO_POINTER(busy ? 1 : 0));
  atk_object_notify_state_change(gtk_widget_get_accessible(busyIndicator), ATK_STATE_BUSY, busy);
}

}  // namespace tilewick
