#pragma once

#include "platform/Window.h"
#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/shell/KWinWindowScript.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

namespace tilewick {

// The main window as a GtkApplicationWindow. A frame is the whole window as the user sees it:
// on X11 the window manager's decorations (its frame extents) included, so that a frame kept
// inside a work area lies inside it; elsewhere the window's own area.
class GtkWindowPort : public Window {
 public:
  explicit GtkWindowPort(GtkApplication* application);
  ~GtkWindowPort() override;

  void configure(const WindowAppearance& appearance) override;
  void setContent(WebView& content) override;
  void setEvents(WindowEvents events) override;

  WindowAbilities abilities() const override;
  Rect frame() const override;
  void setFrame(const Rect& frame, bool animate) override;
  void setContentSize(double width, double height) override;
  void center() override;
  std::optional<Screen> currentScreen() const override;
  void setMinimumSize(double width, double height) override;
  void setMaximumSize(std::optional<std::pair<double, double>> size) override;

  void whenFrameSettled(std::function<void()> done) override;
  void setFloating(bool floating) override;
  void setOpacity(double opacity) override;
  void setOnAllWorkspaces(bool onAll) override;
  void setTitleBarVisible(bool visible) override;
  void setToolbarVisible(bool visible) override;

  void present() override;
  void hide() override;
  bool isVisible() const override;
  bool isFullScreen() const override { return fullScreen_; }
  void toggleFullScreen() override;
  void toggleMaximized() override;
  void minimize() override;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }

 private:
  static gboolean handleDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean handleConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean handleWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean handleProperty(GtkWidget*, GdkEventProperty* event, gpointer self);
  void applyGeometryHints();
  void reapplyOpacity();
  // A native Wayland window under KWin: KWin's scripting keeps it above and places it.
  bool placedThroughKWin() const;
  void applyThroughKWin();
  static gboolean handleMap(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean handleKWinDelay(gpointer self);

  // Frame changes. The window manager carries out a move or resize some time after it is
  // asked, so the frame asked for stays the window's frame until it has been placed (a
  // configure event shows it there) or the wait has timed out.
  struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const FrameExtents&) const = default;
  };
  Rect placedFrame() const;
  GdkRectangle positionAndSize() const;
  // The decorations a frame asked for now will have: none without a title bar, else the ones
  // last seen on the decorated window.
  FrameExtents expectedExtents() const;
  std::optional<FrameExtents> measuredExtents() const;
  void applyFrame(const Rect& frame);
  // What the window manager made of the frame asked for, once it reports a placement.
  void checkPlacement();
  // Learns the decorations the window manager gives the window; true when they changed.
  bool updateDecoratedExtents();
  // The window is still where the last frame asked for put it, decorations as assumed then.
  // Where the frame was last asked for, give or take the slack in each direction.
  bool isWhereLastAsked(int slackX = 0, int slackY = 0) const;
  // True when it asked for a frame again.
  bool followDecorations();
  void waitForPlacement();
  void finishPendingFrame();
  void stopAnimation();
  static gboolean handleAnimationStep(gpointer self);
  static gboolean handlePlacementTimeout(gpointer self);

  GObjectRef<GtkWidget> window_;
  GObjectRef<GtkCssProvider> css_;
  WindowEvents events_;
  std::vector<SignalConnection> connections_;
  GdkRectangle lastConfigured_{0, 0, 0, 0};
  FrameExtents decoratedExtents_;
  // The last frame asked for and the decorations its content size was worked out with.
  std::optional<Rect> lastAsked_;
  FrameExtents lastAskedExtents_;
  // Final moves sent again for the frame asked for: a window manager may keep the window
  // where an earlier size allowed, and grants the move once the new size is in place.
  int placementRetries_ = 0;
  std::pair<double, double> minimumSize_{0, 0};
  std::optional<std::pair<double, double>> maximumSize_;
  bool fullScreen_ = false;
  double opacity_ = 1;
  KWinWindowScript::State kwinState_;
  // A change waits for the window to be shown (KWin knows no window before).
  bool kwinPending_ = false;
  SourceHandle kwinTimer_;

  struct Animation {
    Rect from;
    Rect to;
    gint64 startMicroseconds = 0;
  };
  std::optional<Rect> pendingFrame_;
  // Where the window goes when it is next shown: GTK forgets a hidden window's position.
  std::optional<Rect> unmappedFrame_;
  // The window has the content size asked for and no frame has been asked for since.
  bool contentSized_ = false;
  std::optional<Animation> animation_;
  SourceHandle animationTimer_;
  SourceHandle placementTimer_;
  std::vector<std::function<void()>> settledCallbacks_;
};

}  // namespace tilewick
