#pragma once

#include "platform/WebView.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace tilewick {

// The downloads the engine starts for the view's pages, each handed to the core at its
// destination decision, with the address of the document shown then.
class DownloadRequests {
 public:
  // events and documentUrl are the view's, read when a download asks where it goes.
  DownloadRequests(WebKitWebContext* context, const WebViewEvents& events,
                   const std::string& documentUrl);
  DownloadRequests(const DownloadRequests&) = delete;
  DownloadRequests& operator=(const DownloadRequests&) = delete;

 private:
  static void handleDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean handleDecideDestination(WebKitDownload* download, gchar* suggestedFileName,
                                          gpointer self);

  const WebViewEvents& events_;
  const std::string& documentUrl_;
  SignalConnection startedConnection_;
  // Downloads waiting for their destination decision: the engine asks once the answer arrived.
  std::map<WebKitDownload*, SignalConnection> pendingDownloads_;
};

}  // namespace tilewick
