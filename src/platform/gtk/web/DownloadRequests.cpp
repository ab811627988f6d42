/*
 * Turns the WebKit downloads started in one web context into download requests for the client.
 * Each download-started gets a decide-destination handler, stored in pendingDownloads_ under that
 * download. When WebKit asks for a destination, the handler drops the entry and passes a
 * WebKitDownloadPort to onDownloadRequested. The port carries the suggested name, this document's
 * URL and the request's referrer.
 */
#include "platform/gtk/web/DownloadRequests.h"

#include "platform/gtk/web/NavigationActionConversion.h"
#include "platform/gtk/web/WebKitDownloadPort.h"

#include <memory>

namespace tilewick {

DownloadRequests::DownloadRequests(WebKitWebContext* context, const WebViewEvents& events,
                                   const std::string& documentUrl)
    : events_(events),
      documentUrl_(documentUrl),
      startedConnection_(
          connectSignal(context, "download-started", handleDownloadStarted, this)) {}

void DownloadRequests::handleDownloadStarted(WebKitWebContext*, WebKitDownload* download,
                                             gpointer self) {
  auto& requests = *static_cast<DownloadRequests*>(self);
  // The connection is keyed by the download, so its handler can find and erase it.
  requests.pendingDownloads_[download] =
      connectSignal(download, "decide-destination", handleDecideDestination, self);
}

// Held back until the core has asked the user where the file goes (WebKitGTK 2.40 and later
// wait for webkit_download_set_destination when the handler returns TRUE).
gboolean DownloadRequests::handleDecideDestination(WebKitDownload* download,
                                                   gchar* suggestedFileName, gpointer self) {
  auto& requests = *static_cast<DownloadRequests*>(self);
  // The stored connection for this download is dropped before the client is told, whatever the
  // client then does.
  requests.pendingDownloads_.erase(download);
  // With no listener, returning FALSE lets WebKit choose the destination itself.
  if (!requests.events_.onDownloadRequested) return FALSE;
  requests.events_.onDownloadRequested(std::make_shared<WebKitDownloadPort>(
      download, suggestedFileName ? suggestedFileName : "", requests.documentUrl_,
      referrerOf(webkit_download_get_request(download))));
  return TRUE;
}

}  // namespace tilewick
