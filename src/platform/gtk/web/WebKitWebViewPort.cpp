#include "platform/gtk/web/WebKitWebViewPort.h"

#include "platform/gtk/shell/ApplicationIcon.h"
#include "platform/gtk/support/AccessibleRoles.h"
#include "platform/gtk/web/LoadingSpinner.h"
#include "platform/gtk/web/MemberInteractionReports.h"
#include "platform/gtk/web/RequestSenders.h"
#include "platform/gtk/web/JavaScriptValueConversion.h"
#include "platform/gtk/web/PageMessageRelay.h"
#include "platform/gtk/web/UserScripts.h"
#include "platform/gtk/web/WebKitDownloadPort.h"
#include "platform/gtk/webprocess/PageCallMessages.h"

#include <enchant.h>
#include <glib/gstdio.h>

#include <cmath>
#include <utility>
#include <string>

namespace tilewick {
namespace {

int byte(double component) { return static_cast<int>(std::lround(component * 255)); }

std::string cssRgba(const Color& color, double alpha) {
  return "rgba(" + std::to_string(byte(color.red)) + "," + std::to_string(byte(color.green)) +
         "," + std::to_string(byte(color.blue)) + "," + std::to_string(alpha) + ")";
}

std::string overlayCss(const Color& background) {
  return "#tilewick-loading-overlay { background-color: " + cssRgba(background, 0.97) + "; }\n"
         "#tilewick-error-overlay { background-color: " + cssRgba(background, 0.98) + "; }\n"
         ".tilewick-title { color: rgb(242,224,205); font-weight: 600; }\n"
         "#tilewick-loading-title { font-size: 20px; }\n"
         "#tilewick-error-title { font-size: 18px; }\n"
         "#tilewick-loading-status { color: rgb(225,175,120); font-size: 12.5px; }\n"
         "#tilewick-error-message { color: rgb(225,175,120); font-size: 13px; }\n";
}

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

// The error that means "this load was replaced by another one" rather than "it failed".
bool isCancellation(const GError* error) {
  return error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
}

bool isIoError(const GError* error, GIOErrorEnum code) {
  return error->domain == G_IO_ERROR && error->code == code;
}

// The engine passes the network library's errors on with their own domains.
LoadFailureKind failureKind(const GError* error) {
  if (isCancellation(error)) return LoadFailureKind::Cancelled;
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) {
    return LoadFailureKind::AddressNotAllowed;
  }
  if (error->domain == WEBKIT_NETWORK_ERROR &&
      error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
    return LoadFailureKind::AddressNotAllowed;
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadFailureKind::CannotConnect;
  if (isIoError(error, G_IO_ERROR_TIMED_OUT)) return LoadFailureKind::TimedOut;
  for (GIOErrorEnum code : {G_IO_ERROR_CONNECTION_REFUSED, G_IO_ERROR_HOST_UNREACHABLE,
                            G_IO_ERROR_NETWORK_UNREACHABLE, G_IO_ERROR_HOST_NOT_FOUND}) {
    if (isIoError(error, code)) return LoadFailureKind::CannotConnect;
  }
  for (GIOErrorEnum code : {G_IO_ERROR_PARTIAL_INPUT, G_IO_ERROR_CONNECTION_CLOSED,
                            G_IO_ERROR_BROKEN_PIPE}) {
    if (isIoError(error, code)) return LoadFailureKind::CutOff;
  }
  return LoadFailureKind::Other;
}

// When the certificate has several faults, the member is told the first that applies.
CertificateProblem certificateProblem(GTlsCertificateFlags errors) {
  constexpr std::pair<GTlsCertificateFlags, CertificateProblem> order[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::UnknownIssuer},
      {G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::Expired},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::NotYetValid},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::WrongHost},
      {G_TLS_CERTIFICATE_REVOKED, CertificateProblem::Revoked},
      {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::Insecure},
  };
  for (const auto& [flag, problem] : order) {
    if (errors & flag) return problem;
  }
  return CertificateProblem::Other;
}

NavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
    default: return NavigationType::Other;
  }
}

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

struct MemoryPressureSettingsDeleter {
  void operator()(WebKitMemoryPressureSettings* settings) const {
    webkit_memory_pressure_settings_free(settings);
  }
};
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsDeleter>;

// The engine's settings for a memory limit of the web process; none for its own limit.
MemoryPressureSettingsPtr memoryPressureSettings(unsigned limitMiB) {
  if (limitMiB == 0) return nullptr;
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), limitMiB);
  return settings;
}

struct EnchantBrokerDeleter {
  void operator()(EnchantBroker* broker) const { enchant_broker_free(broker); }
};

// The website data (cookies, storage) and the cache are the member's alone: their folders are
// private before the engine writes into them, also when an earlier run left them open.
void makePrivateFolder(const gchar* path) {
  constexpr int kOwnerOnly = 0700;
  g_mkdir_with_parents(path, kOwnerOnly);
  g_chmod(path, kOwnerOnly);
}

// The folder of the client's module for the web process, found from the program's own place:
// beside it in a build tree (the tests' programs sit one folder down), or in the library
// folder of the prefix it is installed in.
std::optional<std::string> pageCallModuleFolder() {
  GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) return std::nullopt;
  GCharPtr programFolder(g_path_get_dirname(program.get()));
  const std::string folder = programFolder.get();
  const std::string candidates[] = {folder + "/web-extensions", folder + "/../web-extensions",
                                    folder + "/" TILEWICK_INSTALLED_WEB_EXTENSIONS};
  for (const std::string& candidate : candidates) {
    GCharPtr module(g_build_filename(candidate.c_str(), page_call_messages::kModuleFile, nullptr));
    if (g_file_test(module.get(), G_FILE_TEST_IS_REGULAR)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> requestUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

// The engine writes the starting document's address into the request as its referrer.
std::optional<std::string> referrerOf(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (!referrer || !*referrer) return std::nullopt;
  return std::string(referrer);
}

NavigationAction navigationActionOf(WebKitNavigationAction* action) {
  return NavigationAction{requestUri(action),
                          navigationType(webkit_navigation_action_get_navigation_type(action)),
                          webkit_navigation_action_is_user_gesture(action) != FALSE,
                          webkit_navigation_action_is_redirect(action) != FALSE,
                          referrerOf(webkit_navigation_action_get_request(action))};
}

}  // namespace

WebKitWebViewPort::WebKitWebViewPort(const WebViewConfiguration& configuration)
    : messageHandlerName_(configuration.messageHandlerName),
      root_(GObjectRef<GtkWidget>::refSink(gtk_overlay_new())),
      css_(GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new())) {
  gtk_css_provider_load_from_data(css_.get(), overlayCss(configuration.background).c_str(), -1,
                                  nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                            GTK_STYLE_PROVIDER(css_.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  buildWebView(configuration);
  buildLoadingOverlay(configuration);
  buildErrorOverlay(configuration);
  connectFaultSignals();
  connectSignals();
  connectWebAppSignals();
}

WebKitWebViewPort::~WebKitWebViewPort() {
  connections_.clear();
  notifications_.clear();
  pendingDownloads_.clear();
  fade_.reset();
}

void WebKitWebViewPort::buildWebView(const WebViewConfiguration& configuration) {
  GCharPtr dataDirectory(
      g_build_filename(g_get_user_data_dir(), configuration.storageName.c_str(), nullptr));
  GCharPtr cacheDirectory(
      g_build_filename(g_get_user_cache_dir(), configuration.storageName.c_str(), nullptr));
  makePrivateFolder(dataDirectory.get());
  makePrivateFolder(cacheDirectory.get());
  auto dataManager = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", dataDirectory.get(), "base-cache-directory", cacheDirectory.get(),
      nullptr));
  // A certificate the system does not trust stops the load; nothing ever accepts it.
  webkit_website_data_manager_set_tls_errors_policy(dataManager.get(),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  MemoryPressureSettingsPtr memoryPressure =
      memoryPressureSettings(configuration.webProcessMemoryLimitMiB);
  context_ = GObjectRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager.get(),
                   "memory-pressure-settings", memoryPressure.get(), nullptr)));
  // Without the module every page call goes as a script, as before it existed.
  if (auto folder = pageCallModuleFolder()) {
    webkit_web_context_set_web_extensions_directory(context_.get(), folder->c_str());
  }
  if (configuration.singleDocumentCaches) {
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  }
  GCharPtr cookiePath(g_build_filename(dataDirectory.get(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_.get()),
                                               cookiePath.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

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

void WebKitWebViewPort::buildLoadingOverlay(const WebViewConfiguration& configuration) {
  loadingOverlay_ = gtk_event_box_new();
  gtk_widget_set_name(loadingOverlay_, "tilewick-loading-overlay");
  GtkWidget* column = centredColumn(12);
  GtkWidget* icon = applicationIconImage(84);
  GtkWidget* title = namedLabel("tilewick-loading-title", configuration.loadingTitle);
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "tilewick-title");
  loadingSpinner_ = std::make_unique<LoadingSpinner>(16);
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
  gtk_widget_show_all(loadingOverlay_);
  gtk_overlay_add_overlay(GTK_OVERLAY(root_.get()), loadingOverlay_);
}

void WebKitWebViewPort::buildErrorOverlay(const WebViewConfiguration& configuration) {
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
  connections_.push_back(connectSignal(retryButton_, "clicked", handleRetryClicked, this));
  connections_.push_back(connectSignal(switchButton, "clicked", handleSwitchClicked, this));

  for (GtkWidget* child : {title, errorMessageLabel_, buttons}) {
    gtk_box_pack_start(GTK_BOX(column), child, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(errorOverlay_), column);
  // An alert is announced, title and message, as soon as it is shown.
  setAccessibleRole(errorOverlay_, ATK_ROLE_ALERT, configuration.errorTitle);
  gtk_widget_show_all(column);
  gtk_overlay_add_overlay(GTK_OVERLAY(root_.get()), errorOverlay_);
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
  connections_.push_back(
      connectSignal(webView_.get(), "button-press-event", handleButtonPress, this));
  connections_.push_back(
      connectSignal(webView_.get(), "button-release-event", handleButtonRelease, this));
  connections_.push_back(connectSignal(webView_.get(), "key-press-event", handleKeyPress, this));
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

std::optional<double> WebKitWebViewPort::secondsSinceMemberClick() const {
  if (!lastMemberClick_) return std::nullopt;
  return static_cast<double>(g_get_monotonic_time() - *lastMemberClick_) / G_USEC_PER_SEC;
}

bool WebKitWebViewPort::beginWindowDragFromPress() {
  if (!heldPress_) return false;
  GtkWidget* toplevel = gtk_widget_get_toplevel(webView_.get());
  if (!toplevel || !gtk_widget_is_toplevel(toplevel) || !GTK_IS_WINDOW(toplevel)) return false;
  const GdkEventButton& press = heldPress_->button;
  gtk_window_begin_move_drag(GTK_WINDOW(toplevel), static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  // The window manager owns the pointer until the button goes up.
  heldPress_.reset();
  return true;
}

gboolean WebKitWebViewPort::handleButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (!event->send_event) {
    ++port.memberClickCount_;
    port.lastMemberClick_ = g_get_monotonic_time();
    port.typedSinceMemberClick_ = false;
  }
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    port.heldPress_.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  }
  return FALSE;
}

gboolean WebKitWebViewPort::handleKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (!event->send_event) port.typedSinceMemberClick_ = true;
  return FALSE;
}

gboolean WebKitWebViewPort::handleButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (event->button == GDK_BUTTON_PRIMARY) port.heldPress_.reset();
  return FALSE;
}

void WebKitWebViewPort::setLoadingOverlayVisible(bool visible) {
  gtk_widget_set_visible(loadingOverlay_, visible);
}

void WebKitWebViewPort::setLoadingOverlayOpacity(double opacity) {
  fade_.reset();
  gtk_widget_set_opacity(loadingOverlay_, opacity);
}

struct FadeState {
  WebKitWebViewPort* port;
  GtkWidget* overlay;
  double start;
  double seconds;
  std::function<void()> done;
  SourceHandle* handle;
};

void WebKitWebViewPort::fadeOutLoadingOverlay(double seconds, std::function<void()> done) {
  fade_.reset();
  auto* state = new FadeState{this, loadingOverlay_, g_get_monotonic_time() / 1e6, seconds,
                              std::move(done), &fade_};
  fade_ = SourceHandle(g_timeout_add_full(
      G_PRIORITY_DEFAULT, 16,
      [](gpointer data) -> gboolean {
        auto& fade = *static_cast<FadeState*>(data);
        double progress = (g_get_monotonic_time() / 1e6 - fade.start) / fade.seconds;
        gtk_widget_set_opacity(fade.overlay, std::max(0.0, 1.0 - progress));
        if (progress < 1.0) return G_SOURCE_CONTINUE;
        fade.handle->forget();
        if (auto done = std::move(fade.done)) done();
        return G_SOURCE_REMOVE;
      },
      state, [](gpointer data) { delete static_cast<FadeState*>(data); }));
}

void WebKitWebViewPort::setLoadingSpinnerRunning(bool running) {
  loadingSpinner_->setRunning(running);
}

void WebKitWebViewPort::setLoadingStatusText(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(loadingLabel_), text.c_str());
  setAccessibleDescription(loadingOverlay_, text);
}

void WebKitWebViewPort::setErrorOverlayVisible(bool visible) {
  gtk_widget_set_visible(errorOverlay_, visible);
  if (!visible) return;
  // Return answers the retry button, as the overlay's default action.
  gtk_widget_grab_default(retryButton_);
  gtk_widget_grab_focus(retryButton_);
}

void WebKitWebViewPort::setErrorMessage(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(errorMessageLabel_), text.c_str());
  setAccessibleDescription(errorOverlay_, text);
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
    if (!isCancellation(error) && !port.currentLoadStopped_ && port.events_.onCommittedLoadFailed) {
      port.events_.onCommittedLoadFailed(port.failureFrom(error, uri));
    }
    return TRUE;
  }
  // A superseded load says so after its successor was asked for.
  if (isCancellation(error)) {
    if (!port.currentLoadStopped_ && port.events_.onProvisionalLoadFailed) {
      port.events_.onProvisionalLoadFailed(
          LoadFailure{kLoadCancelledCode, error->message, LoadFailureKind::Cancelled});
    }
    return TRUE;
  }
  port.requestedUri_.reset();
  if (port.currentLoadStopped_) return TRUE;
  const LoadFailure failure = port.failureFrom(error, uri);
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
  LoadFailure failure;
  failure.description = "The server's TLS certificate was not accepted.";
  failure.kind = LoadFailureKind::CertificateRejected;
  if (failingUri && *failingUri) failure.url = std::string(failingUri);
  failure.certificateProblem = certificateProblem(errors);
  if (port.events_.onProvisionalLoadFailed) port.events_.onProvisionalLoadFailed(failure);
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
    return port.answerNotificationPermission(request);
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

void WebKitWebViewPort::handleRetryClicked(GtkButton*, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (port.events_.onRetryTapped) port.events_.onRetryTapped();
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

LoadFailure WebKitWebViewPort::failureFrom(const GError* error, const gchar* uri) const {
  LoadFailure failure{error->code, error->message ? error->message : "", failureKind(error)};
  if (uri && *uri) failure.url = uri;
  if (error->domain != WEBKIT_POLICY_ERROR ||
      error->code != WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    return failure;
  }
  // The engine stops a navigation this way when the client refused the document's answer
  // (below), and when the answer became a download (an attachment).
  if (refusedResponseStatus_) {
    failure.kind = LoadFailureKind::ServerError;
    failure.httpStatus = *refusedResponseStatus_;
  } else {
    failure.kind = LoadFailureKind::BecameDownload;
  }
  return failure;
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

void WebKitWebViewPort::handleSwitchClicked(GtkButton*, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (port.events_.onSwitchServerTapped) port.events_.onSwitchServerTapped();
}

// ---- Notifications, downloads, spelling and the engine's features

namespace {

struct SecurityOriginDeleter {
  void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};
using SecurityOriginPtr = std::unique_ptr<WebKitSecurityOrigin, SecurityOriginDeleter>;

struct ListDeleter {
  void operator()(GList* list) const { g_list_free(list); }
};
using ListPtr = std::unique_ptr<GList, ListDeleter>;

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

void WebKitWebViewPort::connectWebAppSignals() {
  connections_.push_back(
      connectSignal(webView_.get(), "show-notification", handleShowNotification, this));
  connections_.push_back(connectSignal(context_.get(), "initialize-notification-permissions",
                                       handleInitializeNotificationPermissions, this));
  connections_.push_back(
      connectSignal(context_.get(), "download-started", handleDownloadStarted, this));
}

void WebKitWebViewPort::setNotificationOrigins(const std::vector<std::string>& origins) {
  notificationOrigins_ = origins;
  applyNotificationOrigins();
  // A running web process keeps the permissions it started with; the next load gets a new one.
  if (webProcessLaunched_) webkit_web_view_terminate_web_process(webKitView());
}

// Reaches the web processes started from now on; a page of a new origin gets a new process.
void WebKitWebViewPort::applyNotificationOrigins() {
  std::vector<SecurityOriginPtr> origins;
  GList* allowed = nullptr;
  for (const std::string& origin : notificationOrigins_) {
    origins.emplace_back(webkit_security_origin_new_for_uri(origin.c_str()));
    if (origins.back()) allowed = g_list_prepend(allowed, origins.back().get());
  }
  ListPtr list(g_list_reverse(allowed));
  webkit_web_context_initialize_notification_permissions(context_.get(), list.get(), nullptr);
}

void WebKitWebViewPort::handleInitializeNotificationPermissions(WebKitWebContext*, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  port.webProcessLaunched_ = true;
  port.applyNotificationOrigins();
}

gboolean WebKitWebViewPort::answerNotificationPermission(WebKitPermissionRequest* request) {
  if (!events_.decideNotificationPermission) return FALSE;
  if (events_.decideNotificationPermission(NotificationPermissionRequest{committedUri_})) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean WebKitWebViewPort::handleShowNotification(WebKitWebView*,
                                                   WebKitNotification* notification,
                                                   gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  if (!port.events_.onShowNotification) return FALSE;
  const std::uint64_t id = webkit_notification_get_id(notification);
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  ShownNotification& shown = port.notifications_[id];
  shown.notification = GObjectRef<WebKitNotification>::refSink(notification);
  shown.closed = connectSignal(notification, "closed", handleNotificationClosed, self);
  port.events_.onShowNotification(
      WebNotification{id, title ? title : "", body ? body : "", port.committedUri_});
  return TRUE;
}

void WebKitWebViewPort::handleNotificationClosed(WebKitNotification* notification, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  const std::uint64_t id = webkit_notification_get_id(notification);
  if (port.notifications_.erase(id) == 0) return;
  if (port.events_.onNotificationClosed) port.events_.onNotificationClosed(id);
}

void WebKitWebViewPort::notificationClicked(std::uint64_t id) {
  auto found = notifications_.find(id);
  if (found == notifications_.end()) return;
  webkit_notification_clicked(found->second.notification.get());
}

void WebKitWebViewPort::closeNotification(std::uint64_t id) {
  auto found = notifications_.find(id);
  if (found == notifications_.end()) return;
  // Keeps the notification alive through its "closed" signal, which erases the entry.
  GObjectRef<WebKitNotification> notification = found->second.notification;
  webkit_notification_close(notification.get());
}

void WebKitWebViewPort::handleDownloadStarted(WebKitWebContext*, WebKitDownload* download,
                                              gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  port.pendingDownloads_[download] =
      connectSignal(download, "decide-destination", handleDecideDestination, self);
}

// Held back until the core has asked the user where the file goes (WebKitGTK 2.40 and later
// wait for webkit_download_set_destination when the handler returns TRUE).
gboolean WebKitWebViewPort::handleDecideDestination(WebKitDownload* download,
                                                    gchar* suggestedFileName, gpointer self) {
  auto& port = *static_cast<WebKitWebViewPort*>(self);
  port.pendingDownloads_.erase(download);
  if (!port.events_.onDownloadRequested) return FALSE;
  port.events_.onDownloadRequested(std::make_shared<WebKitDownloadPort>(
      download, suggestedFileName ? suggestedFileName : "", port.committedUri_,
      referrerOf(webkit_download_get_request(download))));
  return TRUE;
}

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

// Asks the same dictionary providers the engine uses, without loading a dictionary.
std::vector<std::string> WebKitWebViewPort::spellCheckingDictionaries(
    const std::vector<std::string>& languages) {
  std::vector<std::string> found;
  std::unique_ptr<EnchantBroker, EnchantBrokerDeleter> broker(enchant_broker_init());
  if (!broker) return found;
  for (const std::string& language : languages) {
    if (enchant_broker_dict_exists(broker.get(), language.c_str())) found.push_back(language);
  }
  return found;
}

std::vector<std::string> WebKitWebViewPort::setSpellCheckingLanguages(
    const std::vector<std::string>& languages) {
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_.get(), list.data());
  // The engine keeps only the languages it found a dictionary for.
  std::vector<std::string> accepted;
  if (const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context_.get())) {
    for (; *loaded; ++loaded) accepted.emplace_back(*loaded);
  }
  webkit_web_context_set_spell_checking_enabled(context_.get(), !accepted.empty());
  return accepted;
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
