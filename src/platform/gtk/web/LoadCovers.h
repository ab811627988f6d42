#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tilewick {

class LoadingSpinner;

// The two covers drawn over the page in the view's GtkOverlay: the loading cover (the
// application's icon, a title, the turning wheel and a status line) and the error cover (a
// title, the message, a retry and a switch-server button).
class LoadCovers {
 public:
  // Adds both covers to the overlay, above the page. The buttons raise the view's events as
  // they are when clicked.
  LoadCovers(GtkOverlay* overlay, const WebViewConfiguration& configuration,
             const WebViewEvents& events);
  ~LoadCovers();
  LoadCovers(const LoadCovers&) = delete;
  LoadCovers& operator=(const LoadCovers&) = delete;

  void setLoadingOverlayVisible(bool visible);
  // Also stops a fade under way.
  void setLoadingOverlayOpacity(double opacity);
  void fadeOutLoadingOverlay(double seconds, std::function<void()> done);
  void setLoadingSpinnerRunning(bool running);
  void setLoadingStatusText(const std::string& text);
  void setErrorOverlayVisible(bool visible);
  void setErrorMessage(const std::string& text);

 private:
  void buildLoadingOverlay(GtkOverlay* overlay, const WebViewConfiguration& configuration);
  void buildErrorOverlay(GtkOverlay* overlay, const WebViewConfiguration& configuration);
  static void handleRetryClicked(GtkButton*, gpointer self);
  static void handleSwitchClicked(GtkButton*, gpointer self);

  const WebViewEvents& events_;
  GObjectRef<GtkCssProvider> css_;
  GtkWidget* loadingOverlay_ = nullptr;
  std::unique_ptr<LoadingSpinner> loadingSpinner_;
  GtkWidget* loadingLabel_ = nullptr;
  GtkWidget* errorOverlay_ = nullptr;
  GtkWidget* errorMessageLabel_ = nullptr;
  GtkWidget* retryButton_ = nullptr;
  std::vector<SignalConnection> connections_;
  SourceHandle fade_;
};

}  // namespace tilewick
