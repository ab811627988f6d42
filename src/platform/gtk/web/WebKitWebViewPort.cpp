#include "platform/gtk/web/WebKitWebViewPort.h"

#include "platform/gtk/web/DownloadRequests.h"
#include "platform/gtk/web/JavaScriptValueConversion.h"
#include "platform/gtk/web/LoadCovers.h"
#include "platform/gtk/web/LoadErrorConversion.h"
#include "platform/gtk/web/MemberInputWatch.h"
#include "platform/gtk/web/MemberInteractionReports.h"
#include "platform/gtk/web/NavigationActionConversion.h"
#include "platform/gtk/web/PageMessageRelay.h"
#include "platform/gtk/web/RequestSenders.h"
#include "platform/gtk/web/ShownWebNotifications.h"
#include "platform/gtk/web/SpellChecking.h"
#include "platform/gtk/web/UserScripts.h"
#include "platform/gtk/web/WebContextSetup.h"
#include "platform/gtk/web/WebNotificationPermissions.h"
#include "platform/gtk/webprocess/PageCallMessages.h"

#include <string>
#include <utility>

namespace tilewick {
namespace {

// Scripts of the client's own run in a world of their own, so the page's globals are neither
// seen nor touched, and a page cannot pose as them.
constexpr const char* kClientWorld = "tilewick";

// Says once per document when the focus first enters something the member can type text into.
constexpr const char* kEditingMessageHandler = "tilewickEditing";
constexpr const char* kEditingWatchScript =
    "(() => {\n"
    "  const textTypes = ['text', 'search', 'email', 'url', 'tel', 'password'];\n"
    "  const editable = (element) => element instanceof Element &&\n"
    "      (element.isContentEditable || element.localName === 'textarea' ||\n"
    "       (element.localName === 'input' && textTypes.includes(element.type)));\n"
    "  const watch = (event) => {\n"
    "    if (!editable(event.target)) return;\n"
    "    document.removeEventListener('focusin', watch, true);\n"
    "    window.webkit.messageHandlers.tilewickEditing.postMessage(true);\n"
    "  };\n"
    "  document.addEventListener('focusin', watch, true);\n"
    "})();";

}  // namespace

WebKitWebViewPort::WebKitWebViewPort(const WebViewConfiguration& configuration)
    : messageHandlerName_(configuration.messageHandlerName),
      root_(GObjectRef<GtkWidget>::refSink(gtk_overlay_new())) {
  buildWebView(configuration);
  covers_ = std::make_unique<LoadCovers>(GTK_OVERLAY(root_.get()), configuration, events_);
  connectFaultSignals();
  connectSignals();
  notificationPermissions_ = std::make_unique<WebNotificationPermissions>(
      webKitView(), context_.get(), events_, committedUri_);
  notifications_ = std::make_unique<ShownWebNotifications>(webKitView(), events_, committedUri_);
  spellChecking_ = std::make_unique<SpellChecking>(context_.get());
  downloads_ = std::make_unique<DownloadRequests>(context_.get(), events_, committedUri_);
}

WebKitWebViewPort::~WebKitWebViewPort() {
  connections_.clear();
  inputWatch_.reset();
  notificationPermissions_.reset();
  notifications_.reset();
  downloads_.reset();
  covers_.reset();
}

void WebKitWebViewPort::buildWebView(const WebViewConfiguration& configuration) {
  context_ = createWebContext(configuration);
  userContent_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  addDocumentStartScript(userContent_.get(), configuration.userScript.c_str(),
                         WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  relayPageMessages(configuration.messageHandlerName);
  watchForEditing();
  requestSenders_ = std::make_unique<RequestSenders>(userContent_.get(), kClientWorld);
  interactionReports_ = std::make_unique<MemberInteractionReports>(
      userContent_.get(), kClientWorld, [this](const MemberInteraction& interaction) {
        if (events_.onMemberInteraction) events_.onMemberInteraction(interaction);
      });

  // The engine's own default ("autoplay without sound") would override the gesture setting
  // below and refuse a campus sound that starts by itself.
  auto policies = GObjectRef<WebKitWebsitePolicies>::adopt(webkit_website_policies_new_with_policies(
      "autoplay", configuration.mediaPlaysWithoutGesture ? WEBKIT_AUTOPLAY_ALLOW
                                                         : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
      nullptr));
  webView_ = GObjectRef<GtkWidget>::refSink(GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                   userContent_.get(), "website-policies", policies.get(), nullptr)));
  WebKitSettings* settings = webkit_web_view_get_settings(webKitView());
  webkit_settings_set_enable_developer_extras(settings, configuration.developerExtras);
  webkit_settings_set_media_playback_requires_user_gesture(settings,
                                                           !configuration.mediaPlaysWithoutGesture);
  webkit_settings_set_user_agent(settings, configuration.userAgent.c_str());
  // No script reads the clipboard without the member: a page's paste command and clipboard
  // reads get nothing, while the member's own paste (keys, context menu) works as anywhere.
  // Writes go to the clipboard through the bridge.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  // Without it the page has no getUserMedia at all, and no camera or microphone to ask for.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Calls: an engine built without WebRTC still lacks RTCPeerConnection (probeEngineFeatures).
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(
      settings, configuration.hardwareAcceleration ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, configuration.webGL);
  webkit_settings_set_enable_page_cache(settings, !configuration.singleDocumentCaches);
  // Until the page paints, the host's colour shows. The view paints that colour itself, opaque,
  // rather than leaving itself transparent over the window's: the window shows the same
  // colour either way, and an opaque page is copied to the screen instead of being blended
  // over what lies beneath on every frame.
  GdkRGBA background{configuration.background.red, configuration.background.green,
                     configuration.background.blue, 1.0};
  webkit_web_view_set_background_color(webKitView(), &background);

  gtk_container_add(GTK_CONTAINER(root_.get()), webView_.get());
  gtk_widget_show(webView_.get());
}

void WebKitWebViewPort::connectSignals() {
  connections_.push_back(connectSignal(webView_.get(), "load-changed", handleLoadChanged, this));
  connections_.push_back(connectSignal(webView_.get(), "notify::estimated-load-progress",
                                       handleLoadProgress, this));
  connections_.push_back(connectSignal(webView_.get(), "load-failed", handleLoadFailed, this));
  connections_.push_back(connectSignal(webView_.get(), "load-failed-with-tls-errors",
                                       handleLoadFailedWithTlsErrors, this));
  connections_.push_back(connectSignal(webView_.get(), "decide-policy", handleDecidePolicy, this));
  connections_.push_back(connectSignal(webView_.get(), "create", handleCreate, this));
  connections_.push_back(
      connectSignal(webView_.get(), "permission-request", handlePermissionRequest, this));
  connections_.push_back(connectSignal(webView_.get(), "script-dialog", handleScriptDialog, this));
  connections_.push_back(connectSignal(webView_.get(), "print", handlePrint, this));
  inputWatch_ = std::make_unique<MemberInputWatch>(webView_.get());
  connections_.push_back(
      connectSignal(webView_.get(), "user-message-received", handleUserMessage, this));
  std::string messageSignal = "script-message-received::" + messageHandlerName_;
  connections_.push_back(
      connectSignal(userContent_.get(), messageSignal.c_str(), handleScriptMessage, this));
}

// Connected first, so that the document's answer is looked at before any other handler
// decides about responses.
void WebKitWebViewPort::connectFaultSignals() {
  connections_.push_back(
      connectSignal(webView_.get(), "decide-policy", handleResponsePolicy, this));
  connections_.push_back(
      connectSignal(webView_.get(), "web-process-terminated", handleWebProcessTerminated, this));
}

void WebKitWebViewPort::setEvents(WebViewEvents events) { events_ = std::move(events); }

// The flags belong to the load under way until this one starts (WEBKIT_LOAD_STARTED): a load
// asked for while the previous one is failing must not make that failure look finished.
void WebKitWebViewPort::load(const std::string& url) {
  requestedUri_ = url;
  auto request = GObjectRef<WebKitURIRequest>::adopt(webkit_uri_request_new(url.c_str()));
  // WebKitGTK offers no cache policy per request; these headers make the caches on the way,
  // WebKit's own included, revalidate instead of answering from stored data.
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request.get())) {
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "Pragma", "no-cache");
  }
  webkit_web_view_load_request(webKitView(), request.get());
}

// The engine answers a stop with a cancellation, or for a document that has arrived with a
// finished load; the client already knows, and a load it asks for next must not see either.
void WebKitWebViewPort::stopLoading() {
  currentLoadStopped_ = true;
  committedLoadUnderWay_ = false;
  webkit_web_view_stop_loading(webKitView());
}

std::optional<std::string> WebKitWebViewPort::currentUrl() const {
  const gchar* uri = webkit_web_view_get_uri(webKitView());
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

std::optional<std::string> WebKitWebViewPort::documentUrl() const {
  if (committedUri_.empty()) return std::nullopt;
  return committedUri_;
}

// The check runs in the page, at the moment the script runs: a navigation that commits while
// the script is on its way to the page process cannot receive it. The page cannot change what
// window.location reports.
void WebKitWebViewPort::evaluateScriptInOrigin(const std::string& script,
                                               const std::string& origin) {
  auto quotedOrigin = toCompactJson(JsonValue(origin));
  if (!quotedOrigin) return;
  evaluateScript("if (window.location.origin === " + *quotedOrigin + ") {\n" + script + "\n}");
}

// A script with the arguments written into it is a new program for the script engine at every
// call, which keeps it compiled for a while; the module calls the page's function with the
// arguments as data.
void WebKitWebViewPort::callPageFunctionInOrigin(const PageFunctionCall& call,
                                                 const std::string& origin) {
  if (!pageCallsAsMessages_) {
    evaluateScriptInOrigin(call.asScript(), origin);
    return;
  }
  GVariant* parameters = g_variant_new("(sss)", origin.c_str(), call.function.c_str(),
                                       call.argumentsArray().c_str());
  webkit_web_view_send_message_to_page(
      webKitView(), webkit_user_message_new(page_call_messages::kCall, parameters), nullptr,
      nullptr, nullptr);
}

gboolean WebKitWebViewPort::handleUserMessage(WebKitWebView*, WebKitUserMessage* message,
                                              gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (g_strcmp0(webkit_user_message_get_name(message), page_call_messages::kReady) != 0) {
    return FALSE;
  }
  port.pageCallsAsMessages_ = true;
  return TRUE;
}

void WebKitWebViewPort::evaluateScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(webKitView(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebKitWebViewPort::setZoomLevel(double zoom) {
  webkit_web_view_set_zoom_level(webKitView(), zoom);
}

std::uint64_t WebKitWebViewPort::memberClickCount() const {
  return inputWatch_->memberClickCount();
}

std::optional<double> WebKitWebViewPort::secondsSinceMemberClick() const {
  return inputWatch_->secondsSinceMemberClick();
}

bool WebKitWebViewPort::typedSinceMemberClick() const {
  return inputWatch_->typedSinceMemberClick();
}

bool WebKitWebViewPort::beginWindowDragFromPress() {
  return inputWatch_->beginWindowDragFromPress();
}

void WebKitWebViewPort::setLoadingOverlayVisible(bool visible) {
  covers_->setLoadingOverlayVisible(visible);
}

void WebKitWebViewPort::setLoadingOverlayOpacity(double opacity) {
  covers_->setLoadingOverlayOpacity(opacity);
}

void WebKitWebViewPort::fadeOutLoadingOverlay(double seconds, std::function<void()> done) {
  covers_->fadeOutLoadingOverlay(seconds, std::move(done));
}

void WebKitWebViewPort::setLoadingSpinnerRunning(bool running) {
  covers_->setLoadingSpinnerRunning(running);
}

void WebKitWebViewPort::setLoadingStatusText(const std::string& text) {
  covers_->setLoadingStatusText(text);
}

void WebKitWebViewPort::setErrorOverlayVisible(bool visible) {
  covers_->setErrorOverlayVisible(visible);
}

void WebKitWebViewPort::setErrorMessage(const std::string& text) {
  covers_->setErrorMessage(text);
}

// The engine takes a page as seen while its view is mapped in a window that is neither hidden
// nor minimised. Unmapping the view alone hides the page and leaves the window, the covers and
// the view's size as they are; the child-visible flag does that without a new layout, and a
// show_all() of the window cannot undo it.
void WebKitWebViewPort::setPageVisible(bool visible) {
  GtkWidget* view = webView_.get();
  if (visible == static_cast<bool>(gtk_widget_get_child_visible(view))) return;
  if (!visible) focusBeforeHiding_ = gtk_widget_is_focus(view);
  gtk_widget_set_child_visible(view, visible);
  if (visible && focusBeforeHiding_) gtk_widget_grab_focus(view);
}

void WebKitWebViewPort::handleLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    port.currentLoadFailed_ = false;
    port.currentLoadCertificateRejected_ = false;
    port.currentLoadStopped_ = false;
    port.committedLoadUnderWay_ = false;
    port.refusedResponseStatus_.reset();
  }
  if (event == WEBKIT_LOAD_COMMITTED) {
    const gchar* uri = webkit_web_view_get_uri(port.webKitView());
    port.committedUri_ = uri ? uri : "";
    port.requestSenders_->forget();
    if (port.reportRefusedAddress(port.committedUri_)) return;
    if (port.currentLoadStopped_) return;
    port.committedLoadUnderWay_ = true;
    if (port.events_.onLoadProgress) port.events_.onLoadProgress();
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  port.committedLoadUnderWay_ = false;
  // WebKitGTK reports a failed load as finished too; only a load that succeeded counts.
  if (port.currentLoadFailed_ || port.currentLoadStopped_) return;
  if (port.events_.onLoadFinished) port.events_.onLoadFinished();
}

// The engine's estimate grows as the document and what it loads arrive; before the document
// has committed it may also move for the document still shown, which is no progress of this
// load.
void WebKitWebViewPort::handleLoadProgress(WebKitWebView*, GParamSpec*, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (!port.committedLoadUnderWay_) return;
  if (port.events_.onLoadProgress) port.events_.onLoadProgress();
}

gboolean WebKitWebViewPort::handleLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri,
                                             GError* error, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  port.currentLoadFailed_ = true;
  port.committedLoadUnderWay_ = false;
  // Already reported, with the certificate's fault, by handleLoadFailedWithTlsErrors.
  if (port.currentLoadCertificateRejected_) return TRUE;
  // No stock error page ever replaces the campus. A failure after the page began to arrive (an
  // answer cut off half-way) is reported as such.
  if (event == WEBKIT_LOAD_COMMITTED) {
    if (!isLoadCancellation(error) && !port.currentLoadStopped_ &&
        port.events_.onCommittedLoadFailed) {
      port.events_.onCommittedLoadFailed(loadFailureFrom(error, uri, port.refusedResponseStatus_));
    }
    return TRUE;
  }
  // A superseded load says so after its successor was asked for.
  if (isLoadCancellation(error)) {
    if (!port.currentLoadStopped_ && port.events_.onProvisionalLoadFailed) {
      port.events_.onProvisionalLoadFailed(
          LoadFailure{kLoadCancelledCode, error->message, LoadFailureKind::Cancelled});
    }
    return TRUE;
  }
  port.requestedUri_.reset();
  if (port.currentLoadStopped_) return TRUE;
  const LoadFailure failure = loadFailureFrom(error, uri, port.refusedResponseStatus_);
  port.refusedResponseStatus_.reset();
  if (port.events_.onProvisionalLoadFailed) port.events_.onProvisionalLoadFailed(failure);
  return TRUE;
}

// The engine refused the top frame's server certificate; the certificate is never accepted.
// Handling the signal keeps the engine's own error page away; the engine then reports the load
// as finished (and, with other engines' versions, as failed too), which must not count again.
gboolean WebKitWebViewPort::handleLoadFailedWithTlsErrors(WebKitWebView*, gchar* failingUri,
                                                          GTlsCertificate*,
                                                          GTlsCertificateFlags errors,
                                                          gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  port.currentLoadFailed_ = true;
  port.currentLoadCertificateRejected_ = true;
  port.committedLoadUnderWay_ = false;
  port.requestedUri_.reset();
  port.refusedResponseStatus_.reset();
  if (port.currentLoadStopped_) return TRUE;
  if (port.events_.onProvisionalLoadFailed) {
    port.events_.onProvisionalLoadFailed(certificateFailureFrom(failingUri, errors));
  }
  return TRUE;
}

gboolean WebKitWebViewPort::handleDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  if (!port.events_.decideNavigationPolicy) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (port.events_.decideNavigationPolicy(navigationActionOf(action)) == NavigationPolicy::Cancel) {
    webkit_policy_decision_ignore(decision);
  } else {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

GtkWidget* WebKitWebViewPort::handleCreate(WebKitWebView*, WebKitNavigationAction* action,
                                           gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (port.events_.onNewWindowRequested) {
    port.events_.onNewWindowRequested(navigationActionOf(action));
  }
  return nullptr;
}

gboolean WebKitWebViewPort::handlePermissionRequest(WebKitWebView*,
                                                    WebKitPermissionRequest* request,
                                                    gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return port.notificationPermissions_->answer(request);
  }
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  if (!port.events_.onMediaPermissionRequested) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  MediaPermissionRequest asked;
  asked.asker = port.requestSenders_->take(RequestSenders::Kind::Media);
  asked.microphone = webkit_user_media_permission_is_for_audio_device(media) != FALSE;
  asked.camera = webkit_user_media_permission_is_for_video_device(media) != FALSE;
  asked.screen = webkit_user_media_permission_is_for_display_device(media) != FALSE;
  // The request waits for the answer; one dropped unanswered is refused by the engine.
  auto held = GObjectRef<WebKitPermissionRequest>::refSink(request);
  port.events_.onMediaPermissionRequested(asked, [held](bool granted) {
    if (granted) {
      webkit_permission_request_allow(held.get());
    } else {
      webkit_permission_request_deny(held.get());
    }
  });
  return TRUE;
}

gboolean WebKitWebViewPort::handlePrint(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  PrintRequest request{port.requestSenders_->take(RequestSenders::Kind::Print)};
  // Handled (nothing shown) unless the client lets the dialog open.
  return !(port.events_.decidePrint && port.events_.decidePrint(request));
}

gboolean WebKitWebViewPort::handleScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                               gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (!port.events_.onScriptDialog) return FALSE;
  ScriptDialogRequest request;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: request.kind = ScriptDialogKind::Alert; break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: request.kind = ScriptDialogKind::Confirm; break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: request.kind = ScriptDialogKind::Prompt; break;
    default: return FALSE;
  }
  const gchar* message = webkit_script_dialog_get_message(dialog);
  request.message = message ? message : "";
  request.sender = port.requestSenders_->take(RequestSenders::Kind::Dialog);
  if (request.kind == ScriptDialogKind::Prompt) {
    const gchar* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
    request.defaultText = defaultText ? defaultText : "";
  }
  ScriptDialogAnswer answer = port.events_.onScriptDialog(request);
  if (request.kind == ScriptDialogKind::Confirm) {
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
  }
  if (request.kind == ScriptDialogKind::Prompt && answer.text) {
    webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
  }
  return TRUE;
}

void WebKitWebViewPort::handleScriptMessage(WebKitUserContentManager*,
                                            WebKitJavascriptResult* result, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (!port.events_.onScriptMessage) return;
  RelayedMessage relayed = unwrapRelayedMessage(webkit_javascript_result_get_js_value(result));
  ScriptMessage message{port.messageHandlerName_, std::move(relayed.message), port.committedUri_,
                        std::move(relayed.senderUrl)};
  port.events_.onScriptMessage(message);
}

// The handler lives in the client's world, where only the relay of the top frame posts to it:
// frames have no relay, and the page's world has no handler to post to.
void WebKitWebViewPort::relayPageMessages(const std::string& handlerName) {
  addDocumentStartScript(userContent_.get(), pageMessageRelayScript(handlerName).c_str(),
                         WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kClientWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(
      userContent_.get(), handlerName.c_str(), kClientWorld);
}

// The engine answers an address it will not load (a blocked port) with an empty page instead
// of a failure; for the core that load failed.
bool WebKitWebViewPort::reportRefusedAddress(const std::string& committedUri) {
  const std::optional<std::string> requested = std::exchange(requestedUri_, std::nullopt);
  if (!requested || committedUri != "about:blank" || *requested == committedUri) return false;
  currentLoadFailed_ = true;
  if (events_.onProvisionalLoadFailed) {
    events_.onProvisionalLoadFailed(LoadFailure{
        0, "The engine does not load this address.", LoadFailureKind::AddressNotAllowed});
  }
  return true;
}

gboolean WebKitWebViewPort::handleResponsePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                                 WebKitPolicyDecisionType type, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (!port.events_.decideMainDocumentResponse) return FALSE;
  auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)) return FALSE;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
  if (!response) return FALSE;
  const gchar* uri = webkit_uri_response_get_uri(response);
  const MainDocumentResponse answer{
      uri ? uri : "", static_cast<int>(webkit_uri_response_get_status_code(response)),
      referrerOf(webkit_response_policy_decision_get_request(responseDecision))};
  // Allowing leaves the decision to the handlers connected after this one.
  if (port.events_.decideMainDocumentResponse(answer) == NavigationPolicy::Allow) return FALSE;
  port.refusedResponseStatus_ = answer.httpStatus;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WebKitWebViewPort::handleWebProcessTerminated(WebKitWebView*,
                                                   WebKitWebProcessTerminationReason reason,
                                                   gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  // The next web process says again when its module runs.
  port.pageCallsAsMessages_ = false;
  // The client's own request to end the process is no fault.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (port.events_.onWebProcessTerminated) port.events_.onWebProcessTerminated();
}

// ---- Notifications, spelling and the engine's features

namespace {

// Makes the canvases show their pixels again: a canvas that comes back from display: none gets
// a new compositing layer, which the engine fills only when the canvas is drawn into. A fully
// transparent stroke of one pixel changes no pixel and marks each 2D canvas as drawn. It runs
// in a world of its own, so the page's globals are neither seen nor touched. Only canvases on
// screen are asked for their 2D context (a canvas drawn with WebGL answers none).
constexpr const char* kCanvasRepaintScript =
    "(() => {\n"
    "  document.documentElement.offsetHeight;\n"
    "  for (const canvas of document.querySelectorAll('canvas')) {\n"
    "    if (!canvas.width || !canvas.height || !canvas.getClientRects().length) continue;\n"
    "    let context = null;\n"
    "    try { context = canvas.getContext('2d'); } catch (error) { continue; }\n"
    "    if (!context) continue;\n"
    "    context.save();\n"
    "    context.setTransform(1, 0, 0, 1, 0, 0);\n"
    "    context.globalAlpha = 0;\n"
    "    context.globalCompositeOperation = 'source-over';\n"
    "    context.fillRect(0, 0, 1, 1);\n"
    "    context.restore();\n"
    "  }\n"
    "})();";

constexpr const char* kEngineProbeScript = "typeof RTCPeerConnection === 'function'";

}  // namespace

void WebKitWebViewPort::setNotificationOrigins(const std::vector<std::string>& origins) {
  notificationPermissions_->setNotificationOrigins(origins);
}

void WebKitWebViewPort::notificationClicked(std::uint64_t id) {
  notifications_->notificationClicked(id);
}

void WebKitWebViewPort::closeNotification(std::uint64_t id) { notifications_->closeNotification(id); }

void WebKitWebViewPort::watchForEditing() {
  addDocumentStartScript(userContent_.get(), kEditingWatchScript,
                         WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kClientWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(
      userContent_.get(), kEditingMessageHandler, kClientWorld);
  std::string signal = std::string("script-message-received::") + kEditingMessageHandler;
  connections_.push_back(
      connectSignal(userContent_.get(), signal.c_str(), handleEditingMessage, this));
}

void WebKitWebViewPort::handleEditingMessage(WebKitUserContentManager*, WebKitJavascriptResult*,
                                             gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (port.events_.onEditingBegan) port.events_.onEditingBegan();
}

std::vector<std::string> WebKitWebViewPort::spellCheckingDictionaries(
    const std::vector<std::string>& languages) {
  return SpellChecking::dictionaries(languages);
}

std::vector<std::string> WebKitWebViewPort::setSpellCheckingLanguages(
    const std::vector<std::string>& languages) {
  return spellChecking_->setLanguages(languages);
}

void WebKitWebViewPort::probeEngineFeatures(
    std::function<void(std::optional<EngineFeatures>)> done) {
  using Box = CallbackBox<void(std::optional<EngineFeatures>)>;
  webkit_web_view_evaluate_javascript(
      webKitView(), kEngineProbeScript, -1, kClientWorld, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Box> box(&Box::from(data));
        GError* rawError = nullptr;
        auto value = GObjectRef<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &rawError));
        GErrorPtr error(rawError);
        if (!value || !jsc_value_is_boolean(value.get())) {
          box->function(std::nullopt);
          return;
        }
        box->function(EngineFeatures{jsc_value_to_boolean(value.get()) != FALSE});
      },
      Box::make(std::move(done)));
}

void WebKitWebViewPort::repaint() {
  webkit_web_view_evaluate_javascript(webKitView(), kCanvasRepaintScript, -1, kClientWorld,
                                      nullptr, nullptr, nullptr, nullptr);
  gtk_widget_queue_draw(webView_.get());
}

}  // namespace tilewick
