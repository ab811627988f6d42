/*
 * Adapts one WebKitDownload to the core's Download interface. start gives the engine its
 * destination and keeps a shared pointer to the object itself, so the port outlives its other
 * owners until the engine signals failed or finished. finish handles the first of those signals,
 * then clears the callback and the self-reference. cancel only asks the engine to stop, and the
 * outcome still arrives through a signal.
 */
#include "platform/gtk/web/WebKitDownloadPort.h"

namespace tilewick {

WebKitDownloadPort::WebKitDownloadPort(WebKitDownload* download, std::string suggestedFileName,
                                       std::string documentUrl,
                                       std::optional<std::string> initiatorUrl)
    : download_(GObjectRef<WebKitDownload>::refSink(download)),
      suggestedFileName_(std::move(suggestedFileName)),
      documentUrl_(std::move(documentUrl)),
      initiatorUrl_(std::move(initiatorUrl)) {
  connections_.push_back(connectSignal(download, "failed", handleFailed, this));
  connections_.push_back(connectSignal(download, "finished", handleFinished, this));
}

WebKitDownloadPort::~WebKitDownloadPort() { connections_.clear(); }

void WebKitDownloadPort::start(const std::string& path,
                               std::function<void(const DownloadOutcome&)> done) {
  // Once the end has been reported no further signal comes, so a late start answers at once as
  // cancelled.
  if (ended_) {
    if (done) done(DownloadOutcome{false, "The download was cancelled."});
    return;
  }
  done_ = std::move(done);
  // shared_from_this needs the port to be owned by a shared_ptr already.
  keepAlive_ = shared_from_this();
  // The path is the caller's own partial file; one left behind by an earlier attempt goes.
  webkit_download_set_allow_overwrite(download_.get(), TRUE);
  webkit_download_set_destination(download_.get(), path.c_str());
}

void WebKitDownloadPort::cancel() {
  if (ended_) return;
  webkit_download_cancel(download_.get());
}

// The engine reports a failure and then the end; only the first report counts.
void WebKitDownloadPort::finish(const DownloadOutcome& outcome) {
  if (ended_) return;
  ended_ = true;
  // Both fields are moved into locals first, so done runs with the port already emptied, and self
  // keeps the port alive until finish returns even if done drops the last other owner.
  auto done = std::move(done_);
  done_ = nullptr;
  auto self = std::move(keepAlive_);
  if (done) done(outcome);
}

void WebKitDownloadPort::handleFailed(WebKitDownload*, GError* error, gpointer self) {
  static_cast<WebKitDownloadPort*>(self)->finish(
      DownloadOutcome{false, error && error->message ? error->message : ""});
}

void WebKitDownloadPort::handleFinished(WebKitDownload*, gpointer self) {
  static_cast<WebKitDownloadPort*>(self)->finish(DownloadOutcome{true, {}});
}

}  // namespace tilewick
