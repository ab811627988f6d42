#pragma once

#include "base/Color.h"
#include "platform/Download.h"
#include "base/Json.h"
#include "base/PageFunctionCall.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

struct WebViewConfiguration {
  std::string userAgent;
  // Injected at document start into the top frame of every document.
  std::string userScript;
  std::string messageHandlerName;
  // Folder name under the user's data and cache folders for cookies, storage and cache.
  std::string storageName;
  bool developerExtras = false;
  bool mediaPlaysWithoutGesture = true;
  // Composite pages with OpenGL (true) or paint them without compositing.
  bool hardwareAcceleration = true;
  // Offer WebGL (1 and 2) to pages.
  bool webGL = true;
  // Caches sized for a single document that stays open: no back/forward page cache, and the
  // engine's document-browser cache model (a smaller memory cache that holds fewer resources the
  // page no longer uses, while the disk cache stays, so a start does not download again what a
  // remote campus lets be cached; the document-viewer model has no disk cache at all).
  // Off: the engine's web-browser defaults.
  bool singleDocumentCaches = false;
  // The memory the web process is to stay within, in MiB: past the engine's thresholds of it
  // (a third, a half) the engine drops its caches and collects garbage at once. 0 leaves the
  // engine's own limit, which follows the machine's memory.
  unsigned webProcessMemoryLimitMiB = 0;
  Color background;
  // Texts of the two covers.
  std::string loadingTitle;
  std::string errorTitle;
  std::string retryButtonTitle;
  std::string switchButtonTitle;
};

// Code the engine reports when a load was superseded by another one.
inline constexpr int kLoadCancelledCode = -999;
// Code of a load the client gave up on because it made no progress in time.
inline constexpr int kLoadTimedOutCode = -1001;

// What went wrong with a load, in the terms the member is told about it.
enum class LoadFailureKind {
  Other,
  Cancelled,
  TimedOut,
  // No connection: host unknown, connection refused, network down.
  CannotConnect,
  // The engine will not load the address at all (a blocked port, an unknown scheme).
  AddressNotAllowed,
  // The server answered the document with an error status (httpStatus).
  ServerError,
  // The answer broke off before the whole document arrived.
  CutOff,
  // The engine turned the navigation into a download (an attachment): nothing failed.
  BecameDownload,
  // The server's TLS certificate was not accepted (certificateProblem says why).
  CertificateRejected,
};

// Why a server's TLS certificate was not accepted; when several reasons apply, the first of
// this list that does.
enum class CertificateProblem {
  UnknownIssuer,
  Expired,
  NotYetValid,
  WrongHost,
  Revoked,
  Insecure,
  Other,
};

struct LoadFailure {
  int code = 0;
  // The engine's own text, for nothing but diagnosis: the member sees the client's texts.
  std::string description;
  LoadFailureKind kind = LoadFailureKind::Other;
  // The HTTP status of a ServerError.
  int httpStatus = 0;
  // The address whose load failed, when the engine names it.
  std::optional<std::string> url = std::nullopt;
  // Why the certificate of a CertificateRejected load was not accepted.
  CertificateProblem certificateProblem = CertificateProblem::Other;
};

// The answer to the top frame's document request, before the document is shown.
struct MainDocumentResponse {
  std::string url;
  int httpStatus = 0;
  // The referrer the engine sent with the request that got this answer (see NavigationAction).
  std::optional<std::string> initiatorUrl = std::nullopt;
};

enum class NavigationType { LinkActivated, FormSubmitted, BackForward, Reload, Other };

struct NavigationAction {
  std::optional<std::string> url = std::nullopt;
  NavigationType type = NavigationType::Other;
  // The member's own click or key started it (not a script on its own, not a redirect).
  bool userGesture = false;
  bool redirect = false;
  // The address the engine sends as the request's referrer: that of the document that started
  // the navigation (its origin only, across sites). Absent when that document sends none, for
  // the client's own loads and for addresses of other schemes.
  std::optional<std::string> initiatorUrl = std::nullopt;
};

enum class NavigationPolicy { Allow, Cancel };

struct ScriptMessage {
  std::string handlerName;
  JsonValue body;
  // The address of the top frame's document when the message arrived.
  std::string documentUrl;
  // The address of the document that posted it, as the client's own relay in that document
  // read it (the page cannot change what the relay sees).
  std::string senderUrl = {};
};

// A document that announced, through the client's own script world, that it asks for a dialog,
// a device or printing. The page can neither forge nor change what the announcement says.
struct AskingDocument {
  // "https://host[:port]", "null" for an opaque document.
  std::string origin;
  bool topFrame = false;
  // Tells one document from another, also two of the same address one after the other.
  std::string documentId;
  // The document had the member's transient activation (a click or key just before).
  bool userActivation = false;
};

struct MediaPermissionRequest {
  // Who asked; absent when no document announced the request.
  std::optional<AskingDocument> asker = std::nullopt;
  bool microphone = false;
  bool camera = false;
  bool screen = false;
};

// The member's click or first key in a document, as that document's client-world script saw it
// (trusted events only).
struct MemberInteraction {
  // "https://host[:port]", "null" for an opaque document.
  std::string origin;
  bool topFrame = false;
  // A click; otherwise the document's first key press.
  bool click = false;
};

struct PrintRequest {
  std::optional<AskingDocument> asker = std::nullopt;
};

struct NotificationPermissionRequest {
  std::string documentUrl;
};

// A notification the page asked to show (new Notification(...)).
struct WebNotification {
  std::uint64_t id = 0;
  std::string title;
  std::string body;
  // The address of the top frame's document when the page asked.
  std::string documentUrl;
};

// What the engine offers pages, found out by asking it.
struct EngineFeatures {
  // RTCPeerConnection exists: the engine was built with WebRTC and has it switched on.
  bool webrtc = false;
};

enum class ScriptDialogKind { Alert, Confirm, Prompt };

struct ScriptDialogRequest {
  ScriptDialogKind kind = ScriptDialogKind::Alert;
  std::string message;
  std::string defaultText;
  // The document that asked, when the client's own script in that document said so just
  // before; absent otherwise.
  std::optional<AskingDocument> sender = std::nullopt;
};

// Answer to a script dialog: confirmed tells which button was chosen; text is the prompt's
// answer (absent when cancelled).
struct ScriptDialogAnswer {
  bool confirmed = false;
  std::optional<std::string> text;
};

struct WebViewEvents {
  std::function<void()> onLoadFinished;
  std::function<void(const LoadFailure&)> onProvisionalLoadFailed;
  std::function<NavigationPolicy(const NavigationAction&)> decideNavigationPolicy;
  // The page asked for a new window (a link with a new-window target, window.open).
  std::function<void(const NavigationAction&)> onNewWindowRequested;
  // Camera, microphone or screen: `answer` (true grants) may be called later, on the main
  // thread; a request never answered is refused.
  std::function<void(const MediaPermissionRequest&, std::function<void(bool)> answer)>
      onMediaPermissionRequested;
  // window.print(): true shows the print dialog.
  std::function<bool(const PrintRequest&)> decidePrint;
  std::function<void(const MemberInteraction&)> onMemberInteraction;
  std::function<ScriptDialogAnswer(const ScriptDialogRequest&)> onScriptDialog;
  std::function<void(const ScriptMessage&)> onScriptMessage;
  // The member put the focus into a text field or another editable part of the page; at most
  // once per document.
  std::function<void()> onEditingBegan;
  std::function<void()> onRetryTapped;
  std::function<void()> onSwitchServerTapped;
  // Pages of origins outside the notification origins ask here (true grants).
  std::function<bool(const NotificationPermissionRequest&)> decideNotificationPermission;
  std::function<void(const WebNotification&)> onShowNotification;
  // The page closed its notification, or it was closed through closeNotification().
  std::function<void(std::uint64_t id)> onNotificationClosed;
  // A download that waits for Download::start() or Download::cancel().
  std::function<void(std::shared_ptr<Download>)> onDownloadRequested;
  // Whether the document that answered is shown; Cancel stops the load, which then fails as
  // a ServerError with that status.
  std::function<NavigationPolicy(const MainDocumentResponse&)> decideMainDocumentResponse;
  // The document's load failed after its content had begun to arrive.
  std::function<void(const LoadFailure&)> onCommittedLoadFailed;
  // The top frame's load made progress since its document began to arrive: the document
  // committed, or more of it or of what it loads arrived. Not reported for a stopped load.
  std::function<void()> onLoadProgress;
  // The process that runs the page ended without being asked to (crash, out of memory).
  std::function<void()> onWebProcessTerminated;
};

// The embedded web engine together with the two covers drawn over it: the loading overlay
// (icon, title, spinner, status line) and the error overlay (title, message, two buttons).
class WebView {
 public:
  virtual ~WebView() = default;

  virtual void setEvents(WebViewEvents events) = 0;

  // Loads the address bypassing cached data. The view sets no time limit of its own: it
  // reports the load's progress, and the client decides when to give up.
  virtual void load(const std::string& url) = 0;
  // Stops the load under way. Nothing more is reported about it: neither a failure nor its end.
  virtual void stopLoading() = 0;
  virtual std::optional<std::string> currentUrl() const = 0;
  // The address of the document the top frame shows now (the last one committed), unlike
  // currentUrl(), which already names a load that is only under way.
  virtual std::optional<std::string> documentUrl() const = 0;
  // Runs a script in the top frame only if the document there, when the script runs, has this
  // origin ("https://host[:port]"); its result and errors are dropped.
  virtual void evaluateScriptInOrigin(const std::string& script, const std::string& origin) = 0;
  // Calls the page's function in the top frame under the same condition, checked when the call
  // arrives; nothing happens when the page has no such function. Its result and errors are
  // dropped.
  virtual void callPageFunctionInOrigin(const PageFunctionCall& call,
                                        const std::string& origin) = 0;
  virtual void setZoomLevel(double zoom) = 0;
  // Starts a move of the window that shows this view, driven by the primary-button press on
  // the view that is still held; false, and nothing happens, without such a press.
  virtual bool beginWindowDragFromPress() = 0;
  // How many mouse-button presses the member has made on the view so far; grows only.
  virtual std::uint64_t memberClickCount() const = 0;
  // Seconds since the member's last mouse-button press on the view; nothing before the first.
  virtual std::optional<double> secondsSinceMemberClick() const = 0;
  // Whether the member pressed a key in the view since their last mouse-button press there.
  virtual bool typedSinceMemberClick() const = 0;

  virtual void setLoadingOverlayVisible(bool visible) = 0;
  virtual void setLoadingOverlayOpacity(double opacity) = 0;
  // Animates the loading overlay's opacity to 0 and then calls done.
  virtual void fadeOutLoadingOverlay(double seconds, std::function<void()> done) = 0;
  virtual void setLoadingSpinnerRunning(bool running) = 0;
  virtual void setLoadingStatusText(const std::string& text) = 0;
  virtual void setErrorOverlayVisible(bool visible) = 0;
  virtual void setErrorMessage(const std::string& text) = 0;

  // Origins ("https://host:port") whose pages may show notifications from their first script
  // on; replaces the previous list.
  virtual void setNotificationOrigins(const std::vector<std::string>& origins) = 0;
  // The user clicked the page's notification: the page's onclick runs.
  virtual void notificationClicked(std::uint64_t id) = 0;
  // The notification went away outside the page: the page's onclose runs.
  virtual void closeNotification(std::uint64_t id) = 0;
  // Of these languages ("en_US"), those the desktop has a spelling dictionary for; loads none.
  virtual std::vector<std::string> spellCheckingDictionaries(
      const std::vector<std::string>& languages) = 0;
  // Checks the spelling of text fields in these languages ("en_US"); returns those that have a
  // dictionary. With none, spell checking is off.
  virtual std::vector<std::string> setSpellCheckingLanguages(
      const std::vector<std::string>& languages) = 0;
  // Asks the engine what it offers pages; `done` runs later on the main thread, with nothing
  // when the engine could not be asked (no document, a load replaced it).
  virtual void probeEngineFeatures(std::function<void(std::optional<EngineFeatures>)> done) = 0;
  // Draws everything the view shows anew, canvases included.
  virtual void repaint() = 0;
  // Whether the page is shown to the engine. A hidden page draws no frames, its animation
  // frames stop and its timers slow down, and its document reports "hidden"; the view keeps its
  // place and size in the window, and scripts still run. A minimised or hidden window already
  // hides the page whatever is set here.
  virtual void setPageVisible(bool visible) = 0;
};

}  // namespace tilewick
