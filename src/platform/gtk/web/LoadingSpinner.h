#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

namespace tilewick {

// The turning wheel of the loading cover, drawn with cairo in the text colour of its place.
// The theme's spinner is a symbolic SVG icon, and drawing it would load the SVG renderer
// (several megabytes of a process that otherwise never needs it) while the page loads.
class LoadingSpinner {
 public:
  explicit LoadingSpinner(int size);
  ~LoadingSpinner();
  LoadingSpinner(const LoadingSpinner&) = delete;
  LoadingSpinner& operator=(const LoadingSpinner&) = delete;

  GtkWidget* widget() const { return area_.get(); }
  // Stopped, it draws nothing, like the toolkit's spinner; running, assistive technology reads
  // it as busy.
  void setRunning(bool running);
  bool running() const { return tick_ != 0; }
  // Which of the wheel's spokes is the brightest now.
  int step() const { return step_; }

  static constexpr int kSpokes = 12;

 private:
  static gboolean handleDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean handleTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  void draw(cairo_t* cr);

  GObjectRef<GtkWidget> area_;
  guint tick_ = 0;
  int step_ = 0;
  gint64 stepStartedAt_ = 0;
};

}  // namespace tilewick
