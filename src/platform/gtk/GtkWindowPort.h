#pragma once

#include "platform/Window.h"
#include "platform/gtk/GObjectHandles.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

namespace tilewick {

// The main window as a GtkApplicationWindow. Frames are the window's content area, placed by
// its outer top-left corner as the window manager reports it.
class GtkWindowPort : public Window {
 public:
  explicit GtkWindowPort(GtkApplication* application);
  ~GtkWindowPort() override;

  void configure(const WindowAppearance& appearance) override;
  void setContent(WebView& content) override;
  void setEvents(WindowEvents events) override;

  Rect frame() const override;
  void setFrame(const Rect& frame, bool animate) override;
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
  void miniaturize() override;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }

 private:
  static gboolean handleDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean handleConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean handleWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void applyGeometryHints();

  // Frame changes. The window manager carries out a move or resize some time after it is
  // asked, so the frame asked for stays the window's frame until it has been placed (a
  // configure event shows it there) or the wait has timed out.
  Rect placedFrame() const;
  void applyFrame(const Rect& frame);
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
  std::pair<double, double> minimumSize_{0, 0};
  std::optional<std::pair<double, double>> maximumSize_;
  bool fullScreen_ = false;

  struct Animation {
    Rect from;
    Rect to;
    gint64 startMicroseconds = 0;
  };
  std::optional<Rect> pendingFrame_;
  // Where the window goes when it is next shown: GTK forgets a hidden window's position.
  std::optional<Rect> unmappedFrame_;
  std::optional<Animation> animation_;
  SourceHandle animationTimer_;
  SourceHandle placementTimer_;
  std::vector<std::function<void()>> settledCallbacks_;
};

}  // namespace tilewick
