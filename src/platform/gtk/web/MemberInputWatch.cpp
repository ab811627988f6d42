/*
 * Watches the view's button and key presses to tell what the member did by hand: real clicks are
 * counted and timed, a key press after the last click is noted, and the latest primary single
 * press is held so a window drag can begin from it. Synthetic events, marked send_event, change
 * none of the click or typing state, and every handler returns FALSE so the view still handles the
 * event.
 */
#include "platform/gtk/web/MemberInputWatch.h"

namespace tilewick {

MemberInputWatch::MemberInputWatch(GtkWidget* view) : view_(view) {
  connections_.push_back(connectSignal(view, "button-press-event", handleButtonPress, this));
  connections_.push_back(connectSignal(view, "button-release-event", handleButtonRelease, this));
  connections_.push_back(connectSignal(view, "key-press-event", handleKeyPress, this));
}

std::optional<double> MemberInputWatch::secondsSinceMemberClick() const {
  if (!lastMemberClick_) return std::nullopt;
  // Monotonic microseconds become seconds, so a change of the wall clock does not skew the result.
  return static_cast<double>(g_get_monotonic_time() - *lastMemberClick_) / G_USEC_PER_SEC;
}

bool MemberInputWatch::beginWindowDragFromPress() {
  if (!heldPress_) return false;
  GtkWidget* toplevel = gtk_widget_get_toplevel(view_);
  // Only a top-level GtkWindow can be moved this way; otherwise no drag starts and the held press
  // is kept.
  if (!toplevel || !gtk_widget_is_toplevel(toplevel) || !GTK_IS_WINDOW(toplevel)) return false;
  const GdkEventButton& press = heldPress_->button;
  gtk_window_begin_move_drag(GTK_WINDOW(toplevel), static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  // The window manager owns the pointer until the button goes up.
  heldPress_.reset();
  return true;
}

gboolean MemberInputWatch::handleButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& watch = *static_cast<MemberInputWatch*>(self);
  if (!event->send_event) {
    ++watch.memberClickCount_;
    watch.lastMemberClick_ = g_get_monotonic_time();
    watch.typedSinceMemberClick_ = false;
  }
  // Only a primary single press is held, copied because GTK owns the event passed in; a
  // double-click's extra GDK_2BUTTON_PRESS leaves the held press as it is.
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    watch.heldPress_.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  }
  return FALSE;
}

gboolean MemberInputWatch::handleKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto& watch = *static_cast<MemberInputWatch*>(self);
  if (!event->send_event) watch.typedSinceMemberClick_ = true;
  return FALSE;
}

gboolean MemberInputWatch::handleButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& watch = *static_cast<MemberInputWatch*>(self);
  // Once the primary button is up, no drag can start from that press.
  if (event->button == GDK_BUTTON_PRIMARY) watch.heldPress_.reset();
  return FALSE;
}

}  // namespace tilewick
