#include "platform/gtk/shell/GtkWindowPort.h"

#include "platform/gtk/shell/ApplicationIcon.h"
#include "platform/gtk/system/GdkDisplays.h"
#include "platform/gtk/web/WebViewWidget.h"

#include "platform/gtk/support/X11Handles.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace tilewick {
namespace {

int toPixels(double value) { return static_cast<int>(std::lround(value)); }

// A frame change is animated over a fifth of a second at about sixty steps a second.
constexpr double kAnimationSeconds = 0.2;
constexpr guint kAnimationStepMilliseconds = 16;
// How long a frame asked for waits for the window manager before the window's own report is
// believed again.
constexpr guint kPlacementTimeoutMilliseconds = 500;
// How often the final move is sent again when the window manager granted the size but kept the
// window elsewhere.
constexpr int kMaximumPlacementRetries = 3;
// How long after a native window is mapped KWin is asked to place it.
constexpr guint kKWinManageDelayMilliseconds = 300;

bool sameSize(const Rect& a, const Rect& b) {
  return toPixels(a.width) == toPixels(b.width) && toPixels(a.height) == toPixels(b.height);
}

bool samePixels(const Rect& a, const Rect& b) {
  return toPixels(a.x) == toPixels(b.x) && toPixels(a.y) == toPixels(b.y) && sameSize(a, b);
}

// Slow at both ends, like the desktop's own window animations.
double easeInOut(double t) { return t * t * (3 - 2 * t); }

Rect interpolate(const Rect& from, const Rect& to, double t) {
  auto mix = [t](double a, double b) { return std::round(a + (b - a) * t); };
  return Rect{mix(from.x, to.x), mix(from.y, to.y), mix(from.width, to.width),
              mix(from.height, to.height)};
}

std::string cssColor(const Color& color) {
  return "rgba(" + std::to_string(toPixels(color.red * 255)) + "," +
         std::to_string(toPixels(color.green * 255)) + "," +
         std::to_string(toPixels(color.blue * 255)) + "," + std::to_string(color.alpha) + ")";
}

}  // namespace

GtkWindowPort::GtkWindowPort(GtkApplication* application)
    : window_(GObjectRef<GtkWidget>::refSink(gtk_application_window_new(application))),
      css_(GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new())) {
  gtk_widget_set_name(window_.get(), "tilewick-main-window");
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_.get()),
                                 GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  connections_.push_back(connectSignal(window_.get(), "delete-event", handleDelete, this));
  connections_.push_back(connectSignal(window_.get(), "configure-event", handleConfigure, this));
  connections_.push_back(
      connectSignal(window_.get(), "window-state-event", handleWindowState, this));
  // The window manager announces its decorations in a property of the window.
  gtk_widget_add_events(window_.get(), GDK_PROPERTY_CHANGE_MASK);
  connections_.push_back(
      connectSignal(window_.get(), "property-notify-event", handleProperty, this));
  connections_.push_back(connectSignal(window_.get(), "map-event", handleMap, this));
}

GtkWindowPort::~GtkWindowPort() {
  kwinTimer_.reset();
  animationTimer_.reset();
  placementTimer_.reset();
  connections_.clear();
  gtk_widget_destroy(window_.get());
}

void GtkWindowPort::configure(const WindowAppearance& appearance) {
  gtk_window_set_title(gtkWindow(), appearance.title.c_str());
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", appearance.preferDarkTheme,
                 nullptr);
  }
  std::string css = "#tilewick-main-window { background-color: " +
                    cssColor(appearance.background) + "; }";
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
}

// Every web view of the port is a WebViewWidget: GtkPlatform makes no other kind.
void GtkWindowPort::setContent(WebView& content) {
  GtkWidget* view = static_cast<WebViewWidget&>(content).widget();
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_.get()))) {
    gtk_container_remove(GTK_CONTAINER(window_.get()), child);
  }
  gtk_container_add(GTK_CONTAINER(window_.get()), view);
  gtk_widget_show(view);
}

void GtkWindowPort::setEvents(WindowEvents events) { events_ = std::move(events); }

// Only an X11 window (XWayland's too) is placed and kept above by the client; a native Wayland
// compositor keeps both to itself, except KWin, whose scripting does both (its position is
// still never told).
WindowAbilities GtkWindowPort::abilities() const {
  const bool x11 = GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_.get()));
  return WindowAbilities{x11, x11 || placedThroughKWin()};
}

bool GtkWindowPort::placedThroughKWin() const {
  return !GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_.get())) &&
         KWinWindowScript::available();
}

void GtkWindowPort::applyThroughKWin() {
  if (!placedThroughKWin()) return;
  if (!gtk_widget_get_mapped(window_.get())) {
    kwinPending_ = true;
    return;
  }
  const char* title = gtk_window_get_title(gtkWindow());
  KWinWindowScript::apply(title ? title : "", kwinState_);
  // A place is asked for once; later changes of the pin leave the window where it is then.
  kwinState_.frame.reset();
}

// KWin manages a window a moment after it is mapped.
gboolean GtkWindowPort::handleMap(GtkWidget*, GdkEvent*, gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  if (port.kwinPending_) {
    port.kwinTimer_ = SourceHandle(g_timeout_add(kKWinManageDelayMilliseconds, handleKWinDelay, self));
  }
  return FALSE;
}

gboolean GtkWindowPort::handleKWinDelay(gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  port.kwinTimer_.forget();
  port.kwinPending_ = false;
  port.applyThroughKWin();
  return G_SOURCE_REMOVE;
}

Rect GtkWindowPort::frame() const {
  if (pendingFrame_) return *pendingFrame_;
  if (unmappedFrame_ && !gtk_widget_get_mapped(window_.get())) return *unmappedFrame_;
  return placedFrame();
}

// Where the window is now: the outer top-left corner that the window manager reports (the
// corner of its decorations, or of the window itself when it has none) and the size of the
// window with its decorations.
Rect GtkWindowPort::placedFrame() const {
  const GdkRectangle placed = positionAndSize();
  const FrameExtents extents = expectedExtents();
  return GdkDisplays::fromGdk(placed.x, placed.y, placed.width + extents.left + extents.right,
                              placed.height + extents.top + extents.bottom);
}

// The window manager's outer corner and the window's own size, as GTK last heard them.
GdkRectangle GtkWindowPort::positionAndSize() const {
  GdkRectangle rect{0, 0, 0, 0};
  gtk_window_get_position(gtkWindow(), &rect.x, &rect.y);
  gtk_window_get_size(gtkWindow(), &rect.width, &rect.height);
  return rect;
}

GtkWindowPort::FrameExtents GtkWindowPort::expectedExtents() const {
  return gtk_window_get_decorated(gtkWindow()) ? decoratedExtents_ : FrameExtents{};
}

// Only an X11 window manager's decorations lie outside the window (it announces their sizes in
// _NET_FRAME_EXTENTS); elsewhere the title bar is the window's own.
std::optional<GtkWindowPort::FrameExtents> GtkWindowPort::measuredExtents() const {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_.get());
  if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  const int status = XGetWindowProperty(
      GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdkWindow),
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"), 0, 4, False,
      XA_CARDINAL, &type, &format, &count, &remaining, &raw);
  const XMemoryPtr<unsigned char> data(raw);
  if (status != Success || type != XA_CARDINAL || format != 32 || count != 4) return std::nullopt;
  // Format-32 items arrive as longs; the sizes are in device pixels.
  const auto* values = reinterpret_cast<const long*>(data.get());
  const int scale = std::max(gdk_window_get_scale_factor(gdkWindow), 1);
  return FrameExtents{static_cast<int>(values[0]) / scale, static_cast<int>(values[1]) / scale,
                      static_cast<int>(values[2]) / scale, static_cast<int>(values[3]) / scale};
}

void GtkWindowPort::setFrame(const Rect& frame, bool animate) {
  if (placedThroughKWin()) {
    const GdkRectangle rect = GdkDisplays::toGdk(frame);
    kwinState_.frame = KWinWindowScript::Frame{rect.x, rect.y, rect.width, rect.height};
    applyThroughKWin();
  }
  const Rect from = this->frame();
  stopAnimation();
  contentSized_ = false;
  if (!gtk_widget_get_mapped(window_.get())) {
    // GTK keeps the frame for the window's mapping; nothing to wait for or animate.
    unmappedFrame_ = frame;
    applyFrame(frame);
    finishPendingFrame();
    return;
  }
  pendingFrame_ = frame;
  placementRetries_ = 0;
  placementTimer_.reset();
  if (animate && !samePixels(from, frame)) {
    animation_ = Animation{from, frame, g_get_monotonic_time()};
    applyGeometryHints();
    animationTimer_ =
        SourceHandle(g_timeout_add(kAnimationStepMilliseconds, handleAnimationStep, this));
    return;
  }
  applyFrame(frame);
  waitForPlacement();
}

void GtkWindowPort::applyFrame(const Rect& frame) {
  const GdkRectangle rect = GdkDisplays::toGdk(frame);
  const FrameExtents extents = expectedExtents();
  lastAsked_ = frame;
  lastAskedExtents_ = extents;
  gtk_window_move(gtkWindow(), rect.x, rect.y);
  gtk_window_resize(gtkWindow(), std::max(rect.width - extents.left - extents.right, 1),
                    std::max(rect.height - extents.top - extents.bottom, 1));
}

void GtkWindowPort::waitForPlacement() {
  placementTimer_ =
      SourceHandle(g_timeout_add(kPlacementTimeoutMilliseconds, handlePlacementTimeout, this));
}

void GtkWindowPort::finishPendingFrame() {
  pendingFrame_.reset();
  placementTimer_.reset();
  reapplyOpacity();
  auto callbacks = std::move(settledCallbacks_);
  settledCallbacks_.clear();
  for (auto& done : callbacks) done();
}

// Jumps a running animation to its end.
void GtkWindowPort::stopAnimation() {
  if (!animation_) return;
  animationTimer_.reset();
  Rect target = animation_->to;
  animation_.reset();
  applyGeometryHints();
  applyFrame(target);
}

gboolean GtkWindowPort::handleAnimationStep(gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  if (!port.animation_) {
    port.animationTimer_.forget();
    return G_SOURCE_REMOVE;
  }
  const Animation& animation = *port.animation_;
  double t = static_cast<double>(g_get_monotonic_time() - animation.startMicroseconds) /
             (kAnimationSeconds * G_USEC_PER_SEC);
  if (t < 1) {
    port.applyFrame(interpolate(animation.from, animation.to, easeInOut(std::max(t, 0.0))));
    return G_SOURCE_CONTINUE;
  }
  port.animationTimer_.forget();
  Rect target = animation.to;
  port.animation_.reset();
  port.applyGeometryHints();
  port.applyFrame(target);
  port.waitForPlacement();
  return G_SOURCE_REMOVE;
}

// The window manager did not put the window exactly where it was asked to (it may keep it on
// screen or within its own limits); from now on the window's report is its frame. Once, a size
// not granted is asked for again first: a busy window manager may leave the last of an
// animation's many requests unanswered (seen with mutter 48, whose frames are drawn by a
// process of their own), and the window would stay at a size on the way.
gboolean GtkWindowPort::handlePlacementTimeout(gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  port.placementTimer_.forget();
  GdkWindow* gdkWindow = gtk_widget_get_window(port.window_.get());
  if (port.pendingFrame_ && gdkWindow && port.placementRetries_ == 0 &&
      !sameSize(port.placedFrame(), *port.pendingFrame_)) {
    ++port.placementRetries_;
    const GdkRectangle target = GdkDisplays::toGdk(*port.pendingFrame_);
    const FrameExtents extents = port.expectedExtents();
    // Past GTK, which sends no request for the size it asked for last.
    gdk_window_move_resize(gdkWindow, target.x, target.y,
                           std::max(target.width - extents.left - extents.right, 1),
                           std::max(target.height - extents.top - extents.bottom, 1));
    port.waitForPlacement();
    return G_SOURCE_REMOVE;
  }
  port.finishPendingFrame();
  return G_SOURCE_REMOVE;
}

void GtkWindowPort::whenFrameSettled(std::function<void()> done) {
  if (!pendingFrame_ && !animation_) {
    done();
    return;
  }
  settledCallbacks_.push_back(std::move(done));
}

void GtkWindowPort::setContentSize(double width, double height) {
  stopAnimation();
  pendingFrame_.reset();
  unmappedFrame_.reset();
  lastAsked_.reset();
  contentSized_ = true;
  gtk_window_resize(gtkWindow(), std::max(toPixels(width), 1), std::max(toPixels(height), 1));
}

void GtkWindowPort::center() {
  Rect area = currentScreen().value_or(Screen{{0, 0, 1440, 900}}).visibleFrame;
  Rect current = frame();
  const Rect centred{area.x + std::round((area.width - current.width) / 2),
                     area.y + std::round((area.height - current.height) / 2), current.width,
                     current.height};
  if (!contentSized_) {
    setFrame(centred, false);
    return;
  }
  // Only the place: a frame would fix the whole size, and decorations still to come would then
  // be taken off the content.
  const GdkRectangle rect = GdkDisplays::toGdk(centred);
  gtk_window_move(gtkWindow(), rect.x, rect.y);
}

std::optional<Screen> GtkWindowPort::currentScreen() const {
  GdkDisplay* display = gtk_widget_get_display(window_.get());
  if (!display) return std::nullopt;
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window_.get())) {
    monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
  } else {
    int x = 0;
    int y = 0;
    gtk_window_get_position(gtkWindow(), &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (!monitor) return std::nullopt;
  GdkRectangle workArea;
  gdk_monitor_get_workarea(monitor, &workArea);
  return Screen{GdkDisplays::fromGdk(workArea)};
}

void GtkWindowPort::setMinimumSize(double width, double height) {
  minimumSize_ = {width, height};
  applyGeometryHints();
}

void GtkWindowPort::setMaximumSize(std::optional<std::pair<double, double>> size) {
  maximumSize_ = size;
  applyGeometryHints();
}

void GtkWindowPort::applyGeometryHints() {
  GdkGeometry hints{};
  hints.min_width = toPixels(minimumSize_.first);
  hints.min_height = toPixels(minimumSize_.second);
  int mask = GDK_HINT_MIN_SIZE;
  if (animation_) {
    // The steps between two modes pass sizes that neither mode allows; the limits hold again
    // from the last step on.
    hints.min_width = 1;
    hints.min_height = 1;
  } else if (maximumSize_) {
    hints.max_width = toPixels(maximumSize_->first);
    hints.max_height = toPixels(maximumSize_->second);
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(gtkWindow(), nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

void GtkWindowPort::setFloating(bool floating) {
  gtk_window_set_keep_above(gtkWindow(), floating);
  kwinState_.keepAbove = floating;
  applyThroughKWin();
}

void GtkWindowPort::setOpacity(double opacity) {
  opacity_ = opacity;
  gtk_widget_set_opacity(window_.get(), opacity);
}

// Mutter frames a window anew when its title bar comes or goes, and the window it then draws
// ignores an opacity set before: the opacity is set again once the window manager has placed
// the new frame, and whenever something takes it off the window.
void GtkWindowPort::reapplyOpacity() {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_.get());
  if (!gdkWindow || opacity_ >= 1) return;
  gdk_window_set_opacity(gdkWindow, opacity_);
}

void GtkWindowPort::setOnAllWorkspaces(bool onAll) {
  if (onAll) {
    gtk_window_stick(gtkWindow());
  } else {
    gtk_window_unstick(gtkWindow());
  }
  kwinState_.onAllDesktops = onAll;
  applyThroughKWin();
}

void GtkWindowPort::setTitleBarVisible(bool visible) {
  gtk_window_set_decorated(gtkWindow(), visible);
}

void GtkWindowPort::setToolbarVisible(bool visible) {
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_.get()), visible);
}

void GtkWindowPort::present() {
  if (unmappedFrame_ && !gtk_widget_get_mapped(window_.get())) {
    // The decorations of the window shown are known once the window manager has framed it.
    applyFrame(*unmappedFrame_);
    pendingFrame_ = *unmappedFrame_;
    placementRetries_ = 0;
    waitForPlacement();
  }
  installDefaultWindowIcon();
  gtk_widget_show(window_.get());
  gtk_window_present(gtkWindow());
}

void GtkWindowPort::hide() {
  if (gtk_widget_get_mapped(window_.get())) {
    stopAnimation();
    unmappedFrame_ = frame();
    finishPendingFrame();
  }
  gtk_widget_hide(window_.get());
}

bool GtkWindowPort::isVisible() const { return gtk_widget_get_visible(window_.get()); }

void GtkWindowPort::toggleFullScreen() {
  if (fullScreen_) {
    gtk_window_unfullscreen(gtkWindow());
  } else {
    gtk_window_fullscreen(gtkWindow());
  }
}

void GtkWindowPort::minimize() { gtk_window_iconify(gtkWindow()); }

void GtkWindowPort::toggleMaximized() {
  if (gtk_window_is_maximized(gtkWindow())) {
    gtk_window_unmaximize(gtkWindow());
  } else {
    gtk_window_maximize(gtkWindow());
  }
}

gboolean GtkWindowPort::handleDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  if (port.events_.onCloseRequested) port.events_.onCloseRequested();
  return TRUE;
}

gboolean GtkWindowPort::handleConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  GdkRectangle previous = port.lastConfigured_;
  port.lastConfigured_ = GdkRectangle{event->x, event->y, event->width, event->height};
  if ((previous.x != event->x || previous.y != event->y) && port.events_.onMove) {
    port.events_.onMove();
  }
  if ((previous.width != event->width || previous.height != event->height) &&
      port.events_.onResize) {
    port.events_.onResize();
  }
  // Reported after the notifications, so these still count as the change asked for.
  port.checkPlacement();
  return FALSE;
}

bool GtkWindowPort::updateDecoratedExtents() {
  if (!gtk_window_get_decorated(gtkWindow())) return false;
  const std::optional<FrameExtents> measured = measuredExtents();
  if (!measured || *measured == decoratedExtents_) return false;
  decoratedExtents_ = *measured;
  return true;
}

bool GtkWindowPort::isWhereLastAsked(int slackX, int slackY) const {
  if (!lastAsked_) return false;
  const GdkRectangle placed = positionAndSize();
  const FrameExtents& assumed = lastAskedExtents_;
  const GdkRectangle asked = GdkDisplays::toGdk(*lastAsked_);
  return std::abs(placed.x - asked.x) <= slackX && std::abs(placed.y - asked.y) <= slackY &&
         placed.width == asked.width - assumed.left - assumed.right &&
         placed.height == asked.height - assumed.top - assumed.bottom;
}

// Decorations that come or change after a frame was asked for (a window manager frames a
// window when it first shows it) change the window's whole size: the frame is asked for again
// with them, unless the window has gone elsewhere since. Framing itself may move the window by
// as much as the decorations it adds, to keep the larger frame on the screen: that is not
// elsewhere.
bool GtkWindowPort::followDecorations() {
  if (!updateDecoratedExtents() || animation_) return false;
  if (pendingFrame_) {
    applyFrame(*pendingFrame_);
    waitForPlacement();
    return true;
  }
  const FrameExtents& assumed = lastAskedExtents_;
  const FrameExtents& now = decoratedExtents_;
  const int slackX = std::abs(now.left - assumed.left) + std::abs(now.right - assumed.right);
  const int slackY = std::abs(now.top - assumed.top) + std::abs(now.bottom - assumed.bottom);
  if (!isWhereLastAsked(slackX, slackY)) return false;
  setFrame(*lastAsked_, false);
  return true;
}

void GtkWindowPort::checkPlacement() {
  if (followDecorations()) return;
  if (!pendingFrame_ || animation_) return;
  const Rect placed = placedFrame();
  // The window manager has put the window where it was asked to: its own report is good again.
  if (samePixels(placed, *pendingFrame_)) {
    finishPendingFrame();
    return;
  }
  // A window manager that keeps windows inside the work area judges a move by the size the
  // window had when the move came; with the new size granted, the same move fits.
  GdkWindow* gdkWindow = gtk_widget_get_window(window_.get());
  if (!gdkWindow || !sameSize(placed, *pendingFrame_) ||
      placementRetries_ >= kMaximumPlacementRetries) {
    return;
  }
  ++placementRetries_;
  const GdkRectangle target = GdkDisplays::toGdk(*pendingFrame_);
  // Past GTK, which sends no move to the position it asked for last.
  gdk_window_move(gdkWindow, target.x, target.y);
  waitForPlacement();
}

gboolean GtkWindowPort::handleProperty(GtkWidget*, GdkEventProperty* event, gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    port.followDecorations();
    port.reapplyOpacity();
  } else if (event->atom == gdk_atom_intern_static_string("_NET_WM_WINDOW_OPACITY") &&
             event->state == GDK_PROPERTY_DELETE) {
    port.reapplyOpacity();
  }
  return FALSE;
}

gboolean GtkWindowPort::handleWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto& port = *static_cast<GtkWindowPort*>(self);
  if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  port.fullScreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (port.events_.onFullScreenChanged) port.events_.onFullScreenChanged(port.fullScreen_);
  return FALSE;
}

}  // namespace tilewick
