#pragma once

#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/web/WebViewWidget.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

class DownloadRequests;
class LoadCovers;
class MemberInputWatch;
class MemberInteractionReports;
class RequestSenders;
class ShownWebNotifications;
class SpellChecking;
class WebNotificationPermissions;

// WebKitGTK's web view inside a GtkOverlay that also holds the loading and error covers. It
// loads, reports its loads and passes the page's requests on; the covers, the member's
// presses, notifications, downloads and spelling are parts of it that it wires to its events.
class WebKitWebViewPort : public WebViewWidget {
 public:
  explicit WebKitWebViewPort(const WebViewConfiguration& configuration);
  ~WebKitWebViewPort() override;

  void setEvents(WebViewEvents events) override;
  void load(const std::string& url) override;
  void stopLoading() override;
  std::optional<std::string> currentUrl() const override;
  std::optional<std::string> documentUrl() const override;
  void evaluateScriptInOrigin(const std::string& script, const std::string& origin) override;
  void callPageFunctionInOrigin(const PageFunctionCall& call, const std::string& origin) override;
  // True once the client's module runs in the web process that shows the page, so that page
  // calls go to it as messages instead of as scripts.
  bool pageCallsAsMessages() const { return pageCallsAsMessages_; }
  // Runs a script in the top frame whatever document it shows; result and errors are dropped.
  // Not for the core: what the client tells the page goes to the campus only.
  void evaluateScript(const std::string& script);
  void setZoomLevel(double zoom) override;
  bool beginWindowDragFromPress() override;
  std::uint64_t memberClickCount() const override;
  std::optional<double> secondsSinceMemberClick() const override;
  bool typedSinceMemberClick() const override;

  void setLoadingOverlayVisible(bool visible) override;
  void setLoadingOverlayOpacity(double opacity) override;
  void fadeOutLoadingOverlay(double seconds, std::function<void()> done) override;
  void setLoadingSpinnerRunning(bool running) override;
  void setLoadingStatusText(const std::string& text) override;
  void setErrorOverlayVisible(bool visible) override;
  void setErrorMessage(const std::string& text) override;
  void setPageVisible(bool visible) override;

  void setNotificationOrigins(const std::vector<std::string>& origins) override;
  void notificationClicked(std::uint64_t id) override;
  void closeNotification(std::uint64_t id) override;
  std::vector<std::string> spellCheckingDictionaries(
      const std::vector<std::string>& languages) override;
  std::vector<std::string> setSpellCheckingLanguages(
      const std::vector<std::string>& languages) override;
  void probeEngineFeatures(std::function<void(std::optional<EngineFeatures>)> done) override;
  void repaint() override;

  GtkWidget* widget() const override { return root_.get(); }
  WebKitWebView* webKitView() const { return WEBKIT_WEB_VIEW(webView_.get()); }

 private:
  void buildWebView(const WebViewConfiguration& configuration);
  void connectSignals();
  void watchForEditing();
  void relayPageMessages(const std::string& handlerName);
  void connectFaultSignals();
  bool reportRefusedAddress(const std::string& committedUri);

  static void handleLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void handleLoadProgress(WebKitWebView*, GParamSpec*, gpointer self);
  static gboolean handleLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri,
                                   GError* error, gpointer self);
  static gboolean handleLoadFailedWithTlsErrors(WebKitWebView*, gchar* failingUri,
                                                GTlsCertificate*, GTlsCertificateFlags errors,
                                                gpointer self);
  static gboolean handleDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* handleCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean handlePermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer self);
  static gboolean handleScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static gboolean handlePrint(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static void handleScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self);
  static void handleEditingMessage(WebKitUserContentManager*, WebKitJavascriptResult*,
                                   gpointer self);
  static gboolean handleResponsePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self);
  static gboolean handleUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static void handleWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self);

  WebViewEvents events_;
  std::string messageHandlerName_;
  GObjectRef<GtkWidget> root_;
  GObjectRef<WebKitWebContext> context_;
  GObjectRef<WebKitUserContentManager> userContent_;
  std::unique_ptr<RequestSenders> requestSenders_;
  std::unique_ptr<MemberInteractionReports> interactionReports_;
  GObjectRef<GtkWidget> webView_;
  std::unique_ptr<LoadCovers> covers_;
  std::unique_ptr<MemberInputWatch> inputWatch_;
  std::unique_ptr<WebNotificationPermissions> notificationPermissions_;
  std::unique_ptr<ShownWebNotifications> notifications_;
  std::unique_ptr<SpellChecking> spellChecking_;
  std::unique_ptr<DownloadRequests> downloads_;
  std::vector<SignalConnection> connections_;
  bool currentLoadFailed_ = false;
  // The address the top frame's document was loaded from. The view's own address already
  // names a load that has only been requested, while the old document still runs.
  std::string committedUri_;
  // The client stopped the load under way; nothing more is reported about it.
  bool currentLoadStopped_ = false;
  // The top frame's document has committed and its load has neither finished nor failed.
  bool committedLoadUnderWay_ = false;
  // The load under way failed on the server's certificate and has been reported.
  bool currentLoadCertificateRejected_ = false;
  bool pageCallsAsMessages_ = false;
  // The HTTP status of the document answer that was refused, until the load reports failing.
  std::optional<int> refusedResponseStatus_;
  // The address load() asked for, until its document (or the engine's stand-in) commits.
  std::optional<std::string> requestedUri_;
  // The page had the keyboard focus when it was hidden, and gets it back when shown.
  bool focusBeforeHiding_ = false;
};

}  // namespace tilewick
