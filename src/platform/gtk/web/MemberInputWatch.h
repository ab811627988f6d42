#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tilewick {

// The member's mouse-button and key presses on the view, and the press a window drag starts
// from. Presses that other programs sent do not count as the member's.
class MemberInputWatch {
 public:
  explicit MemberInputWatch(GtkWidget* view);
  MemberInputWatch(const MemberInputWatch&) = delete;
  MemberInputWatch& operator=(const MemberInputWatch&) = delete;

  std::uint64_t memberClickCount() const { return memberClickCount_; }
  std::optional<double> secondsSinceMemberClick() const;
  bool typedSinceMemberClick() const { return typedSinceMemberClick_; }
  // Hands the held press of the primary button to the window manager as a window drag; false
  // when no press is held or the view is in no window.
  bool beginWindowDragFromPress();

 private:
  static gboolean handleButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean handleButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean handleKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);

  GtkWidget* view_;
  std::vector<SignalConnection> connections_;
  // The press of the primary button on the page while it is held: a window drag starts from it.
  struct EventDeleter {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };
  std::unique_ptr<GdkEvent, EventDeleter> heldPress_;
  // Mouse-button presses of the member on the view (not ones other programs sent), the time of
  // the last one, and whether a key was pressed since.
  std::uint64_t memberClickCount_ = 0;
  std::optional<gint64> lastMemberClick_;
  bool typedSinceMemberClick_ = false;
};

}  // namespace tilewick
