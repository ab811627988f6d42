/*
 * Builds the loading and error covers that sit over the page in the view's GtkOverlay, styles them
 * through one application-priority CSS provider made from the configured background colour, and
 * routes the error cover's two buttons to the view's retry and switch-server events. The loading
 * cover is visible from construction, while the error cover stays hidden until
 * setErrorOverlayVisible(true). The loading cover's opacity is set either directly or by a 16 ms
 * timeout fade, and at most one fade runs, since each opacity call first resets fade_. The
 * destructor stops the fade and disconnects the buttons before the members they use go away.
 */
#include "platform/gtk/web/LoadCovers.h"

#include "platform/gtk/shell/ApplicationIcon.h"
#include "platform/gtk/support/AccessibleRoles.h"
#include "platform/gtk/web/LoadingSpinner.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tilewick {
namespace {

// Maps a 0 to 1 colour component to 0 to 255, rounding halves away from zero, so 0.5 gives
// lround(127.5) = 128.
int byte(double component) { return static_cast<int>(std::lround(component * 255)); }

// The alpha goes through std::to_string, so 0.97 prints as 0.970000; for red 1, green 0.5 and blue
// 0 this gives rgba(255,128,0,0.970000).
std::string cssRgba(const Color& color, double alpha) {
  return "rgba(" + std::to_string(byte(color.red)) + "," + std::to_string(byte(color.green)) +
         "," + std::to_string(byte(color.blue)) + "," + std::to_string(alpha) + ")";
}

// The selectors match the widget names and the tilewick-title class set in the build methods, and
// both covers take the configured background at near-full opacity.
std::string overlayCss(const Color& background) {
  return "#tilewick-loading-overlay { background-color: " + cssRgba(background, 0.97) + "; }\n"
         "#tilewick-error-overlay { background-color: " + cssRgba(background, 0.98) + "; }\n"
         ".tilewick-title { color: rgb(242,224,205); font-weight: 600; }\n"
         "#tilewick-loading-title { font-size: 20px; }\n"
         "#tilewick-error-title { font-size: 18px; }\n"
         "#tilewick-loading-status { color: rgb(225,175,120); font-size: 12.5px; }\n"
         "#tilewick-error-message { color: rgb(225,175,120); font-size: 13px; }\n";
}

// A vertical box centred both ways in the space its parent gives it, so each cover's contents sit
// in the middle of the page.
GtkWidget* centredColumn(int spacing) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  return column;
}

GtkWidget* namedLabel(const char* name, const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_set_name(label, name);
  return label;
}

// Heap state of one fade, owned by the GLib timeout and deleted by its destroy notify; start is in
// seconds of the monotonic clock, and handle points back at fade_ so the callback can release it
// when the fade ends.
struct FadeState {
  GtkWidget* overlay;
  double start;
  double seconds;
  std::function<void()> done;
  SourceHandle* handle;
};

}  // namespace

LoadCovers::LoadCovers(GtkOverlay* overlay, const WebViewConfiguration& configuration,
                       const WebViewEvents& events)
    : events_(events), css_(GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new())) {
  // Passing null for the error ignores a parse failure; the provider then applies to the whole
  // default screen, which is why every rule is scoped by a tilewick widget name or class.
  gtk_css_provider_load_from_data(css_.get(), overlayCss(configuration.background).c_str(), -1,
                                  nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                            GTK_STYLE_PROVIDER(css_.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  buildLoadingOverlay(overlay, configuration);
  buildErrorOverlay(overlay, configuration);
}

// The fade is stopped first so its timeout cannot touch the cover after this; clearing
// connections_ disconnects the button handlers, which carry this as their data.
LoadCovers::~LoadCovers() {
  fade_.reset();
  connections_.clear();
}

void LoadCovers::buildLoadingOverlay(GtkOverlay* overlay,
                                     const WebViewConfiguration& configuration) {
  loadingOverlay_ = gtk_event_box_new();
  gtk_widget_set_name(loadingOverlay_, "tilewick-loading-overlay");
  GtkWidget* column = centredColumn(12);
  GtkWidget* icon = applicationIconImage(84);
  GtkWidget* title = namedLabel("tilewick-loading-title", configuration.loadingTitle);
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "tilewick-title");
  loadingSpinner_ = std::make_unique<LoadingSpinner>(16);
  // The wheel starts turning because the loading cover is shown from the start.
  loadingSpinner_->setRunning(true);
  loadingLabel_ = namedLabel("tilewick-loading-status", "");
  for (GtkWidget* child : {icon, title, loadingSpinner_->widget(), loadingLabel_}) {
    gtk_box_pack_start(GTK_BOX(column), child, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(loadingOverlay_), column);
  // A screen reader announces a notification when it appears, and reads the turning wheel as
  // busy: the member hears that the campus is loading, not a silent window.
  setAccessibleRole(loadingOverlay_, ATK_ROLE_NOTIFICATION, configuration.loadingTitle);
  setAccessibleName(icon, configuration.loadingTitle);
  setAccessibleName(loadingSpinner_->widget(), configuration.loadingTitle);
  // Showing the event box itself makes the loading cover visible from construction, unlike the
  // error cover.
  gtk_widget_show_all(loadingOverlay_);
  gtk_overlay_add_overlay(overlay, loadingOverlay_);
}

void LoadCovers::buildErrorOverlay(GtkOverlay* overlay, const WebViewConfiguration& configuration) {
  errorOverlay_ = gtk_event_box_new();
  gtk_widget_set_name(errorOverlay_, "tilewick-error-overlay");
  GtkWidget* column = centredColumn(14);
  GtkWidget* title = namedLabel("tilewick-error-title", configuration.errorTitle);
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "tilewick-title");
  errorMessageLabel_ = namedLabel("tilewick-error-message", "");
  gtk_label_set_line_wrap(GTK_LABEL(errorMessageLabel_), TRUE);
  gtk_label_set_justify(GTK_LABEL(errorMessageLabel_), GTK_JUSTIFY_CENTER);
  gtk_label_set_lines(GTK_LABEL(errorMessageLabel_), 4);
  gtk_label_set_ellipsize(GTK_LABEL(errorMessageLabel_), PANGO_ELLIPSIZE_END);
  gtk_label_set_max_width_chars(GTK_LABEL(errorMessageLabel_), 60);
  gtk_widget_set_size_request(errorMessageLabel_, 420, -1);
  gtk_label_set_selectable(GTK_LABEL(errorMessageLabel_), TRUE);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
  retryButton_ = gtk_button_new_with_label(configuration.retryButtonTitle.c_str());
  gtk_widget_set_can_default(retryButton_, TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(retryButton_), "suggested-action");
  GtkWidget* switchButton = gtk_button_new_with_label(configuration.switchButtonTitle.c_str());
  gtk_box_pack_start(GTK_BOX(buttons), retryButton_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), switchButton, FALSE, FALSE, 0);
  // Each handler receives this; the connections are kept so the destructor can cut them before
  // this goes away.
  connections_.push_back(connectSignal(retryButton_, "clicked", handleRetryClicked, this));
  connections_.push_back(connectSignal(switchButton, "clicked", handleSwitchClicked, this));

  for (GtkWidget* child : {title, errorMessageLabel_, buttons}) {
    gtk_box_pack_start(GTK_BOX(column), child, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(errorOverlay_), column);
  // An alert is announced, title and message, as soon as it is shown.
  setAccessibleRole(errorOverlay_, ATK_ROLE_ALERT, configuration.errorTitle);
  // Only the column is shown, so the error cover stays hidden over the page until
  // setErrorOverlayVisible(true) reveals it with its contents ready.
  gtk_widget_show_all(column);
  gtk_overlay_add_overlay(overlay, errorOverlay_);
}

void LoadCovers::setLoadingOverlayVisible(bool visible) {
  gtk_widget_set_visible(loadingOverlay_, visible);
}

void LoadCovers::setLoadingOverlayOpacity(double opacity) {
  // Resetting fade_ first keeps a running fade from overwriting this opacity on its next tick.
  fade_.reset();
  gtk_widget_set_opacity(loadingOverlay_, opacity);
}

void LoadCovers::fadeOutLoadingOverlay(double seconds, std::function<void()> done) {
  // A new fade replaces any running one; the state lives on the heap because the timeout outlives
  // this call.
  fade_.reset();
  auto* state = new FadeState{loadingOverlay_, g_get_monotonic_time() / 1e6, seconds,
                              std::move(done), &fade_};
  fade_ = SourceHandle(g_timeout_add_full(
      G_PRIORITY_DEFAULT, 16,
      [](gpointer data) -> gboolean {
        auto& fade = *static_cast<FadeState*>(data);
        // Progress is elapsed seconds over the duration: with seconds = 0.4, a tick 0.1 s in sets
        // opacity 0.75, and from 0.4 s on the opacity clamps at 0 and the fade ends.
        double progress = (g_get_monotonic_time() / 1e6 - fade.start) / fade.seconds;
        gtk_widget_set_opacity(fade.overlay, std::max(0.0, 1.0 - progress));
        if (progress < 1.0) return G_SOURCE_CONTINUE;
        // The handle is told to forget this source before done runs, since returning
        // G_SOURCE_REMOVE ends it here; done is moved out so it runs once.
        fade.handle->forget();
        if (auto done = std::move(fade.done)) done();
        return G_SOURCE_REMOVE;
      },
      state, [](gpointer data) { delete static_cast<FadeState*>(data); }));
}

void LoadCovers::setLoadingSpinnerRunning(bool running) { loadingSpinner_->setRunning(running); }

// The status also becomes the loading cover's accessible description, so assistive technology
// hears the same text the label shows.
void LoadCovers::setLoadingStatusText(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(loadingLabel_), text.c_str());
  setAccessibleDescription(loadingOverlay_, text);
}

void LoadCovers::setErrorOverlayVisible(bool visible) {
  gtk_widget_set_visible(errorOverlay_, visible);
  if (!visible) return;
  // Return answers the retry button, as the overlay's default action.
  gtk_widget_grab_default(retryButton_);
  // Focus follows, so the retry button answers the keyboard at once.
  gtk_widget_grab_focus(retryButton_);
}

void LoadCovers::setErrorMessage(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(errorMessageLabel_), text.c_str());
  setAccessibleDescription(errorOverlay_, text);
}

// The event is read at click time and skipped when the core set no handler.
void LoadCovers::handleRetryClicked(GtkButton*, gpointer self) {
  auto& covers = *static_cast<LoadCovers*>(self);
  if (covers.events_.onRetryTapped) covers.events_.onRetryTapped();
}

void LoadCovers::handleSwitchClicked(GtkButton*, gpointer self) {
  auto& covers = *static_cast<LoadCovers*>(self);
  if (covers.events_.onSwitchServerTapped) covers.events_.onSwitchServerTapped();
}

}  // namespace tilewick
