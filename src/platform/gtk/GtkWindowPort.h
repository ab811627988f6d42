#pragma once

#include "platform/Window.h"
#include "platform/gtk/GObjectHandles.h"

#include <gtk/gtk.h>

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

  void present() override;
  void hide() override;
  bool isVisible() const override;
  bool isFullScreen() const override { return fullScreen_; }
  void toggleFullScreen() override;
  void toggleMaximized() override;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }

 private:
  static gboolean handleDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean handleConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean handleWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void applyGeometryHints();

  GObjectRef<GtkWidget> window_;
  GObjectRef<GtkCssProvider> css_;
  WindowEvents events_;
  std::vector<SignalConnection> connections_;
  GdkRectangle lastConfigured_{0, 0, 0, 0};
  std::pair<double, double> minimumSize_{0, 0};
  std::optional<std::pair<double, double>> maximumSize_;
  bool fullScreen_ = false;
};

}  // namespace tilewick
