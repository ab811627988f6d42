/*
 * Draws a twelve-spoke busy wheel on its own drawing widget and advances it from the widget's
 * frame clock. setRunning adds or removes the tick callback, and the non-zero tick id is the
 * running flag that both the tick and the draw paths read. Each tick moves the brightest spoke by
 * whole elapsed steps and queues a redraw.
 */
#include "platform/gtk/web/LoadingSpinner.h"

#include "platform/gtk/support/AccessibleRoles.h"

#include <algorithm>
#include <cmath>

namespace tilewick {
namespace {

// One turn a second, the toolkit's pace.
constexpr gint64 kStepMicroseconds = G_USEC_PER_SEC / LoadingSpinner::kSpokes;

}  // namespace

LoadingSpinner::LoadingSpinner(int size)
    : area_(GObjectRef<GtkWidget>::refSink(busyIndicatorArea())) {
  gtk_widget_set_size_request(area_.get(), size, size);
  g_signal_connect(area_.get(), "draw", G_CALLBACK(handleDraw), this);
}

LoadingSpinner::~LoadingSpinner() {
  // The tick is removed and the draw handler disconnected, since both carry this as their data.
  setRunning(false);
  g_signal_handlers_disconnect_by_data(area_.get(), this);
}

void LoadingSpinner::setRunning(bool running) {
  // Returning on no change keeps a second tick callback from being added while one runs.
  if (running == this->running()) return;
  if (running) {
    stepStartedAt_ = g_get_monotonic_time();
    tick_ = gtk_widget_add_tick_callback(area_.get(), handleTick, this, nullptr);
  } else {
    gtk_widget_remove_tick_callback(area_.get(), tick_);
    tick_ = 0;
  }
  setAccessibleBusy(area_.get(), running);
  gtk_widget_queue_draw(area_.get());
}

// The frame clock only ticks while the wheel is on screen, so a hidden cover costs nothing.
gboolean LoadingSpinner::handleTick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
  auto& spinner = *static_cast<LoadingSpinner*>(self);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  // Whole steps only, the remainder carried: 200000 µs after stepStartedAt_ gives two steps of
  // 83333 µs, step_ advances by two modulo 12, and the leftover 33334 µs counts toward the next
  // step.
  const gint64 steps = (now - spinner.stepStartedAt_) / kStepMicroseconds;
  if (steps > 0) {
    spinner.step_ = static_cast<int>((spinner.step_ + steps) % kSpokes);
    spinner.stepStartedAt_ += steps * kStepMicroseconds;
    gtk_widget_queue_draw(spinner.area_.get());
  }
  return G_SOURCE_CONTINUE;
}

gboolean LoadingSpinner::handleDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  static_cast<LoadingSpinner*>(self)->draw(cr);
  return FALSE;
}

// Twelve spokes fading behind the brightest one, in the colour the theme gives text here.
void LoadingSpinner::draw(cairo_t* cr) {
  if (!running()) return;
  GtkWidget* area = area_.get();
  GdkRGBA colour;
  GtkStyleContext* style = gtk_widget_get_style_context(area);
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
  const double width = gtk_widget_get_allocated_width(area);
  const double height = gtk_widget_get_allocated_height(area);
  // For a 16-pixel wheel the radius is 8, lines are 2 wide, and each spoke runs from 4 to 6.8
  // pixels out.
  const double radius = std::min(width, height) / 2;
  cairo_translate(cr, width / 2, height / 2);
  cairo_set_line_width(cr, std::max(1.5, radius / 4));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    // behind counts how many steps a spoke trails the brightest: the spoke at step_ gets full
    // alpha, the one eleven behind a quarter.
    const int behind = (step_ - spoke + kSpokes) % kSpokes;
    // Spoke 0 points straight up, and later spokes follow clockwise in cairo's downward y axis.
    const double angle = 2 * G_PI * spoke / kSpokes - G_PI / 2;
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue,
                          colour.alpha * (1.0 - 0.75 * behind / (kSpokes - 1)));
    cairo_move_to(cr, std::cos(angle) * radius * 0.5, std::sin(angle) * radius * 0.5);
    cairo_line_to(cr, std::cos(angle) * radius * 0.85, std::sin(angle) * radius * 0.85);
    cairo_stroke(cr);
  }
}

}  // namespace tilewick
