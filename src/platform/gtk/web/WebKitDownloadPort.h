#pragma once

#include "platform/Download.h"
#include "platform/gtk/support/GObjectHandles.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// One WebKitDownload, held back at its destination decision until the core says where it goes.
// It keeps itself alive while it writes, until the engine reports the end.
class WebKitDownloadPort : public Download, public std::enable_shared_from_this<WebKitDownloadPort> {
 public:
  WebKitDownloadPort(WebKitDownload* download, std::string suggestedFileName,
                     std::string documentUrl, std::optional<std::string> initiatorUrl);
  ~WebKitDownloadPort() override;

  std::string suggestedFileName() const override { return suggestedFileName_; }
  std::string documentUrl() const override { return documentUrl_; }
  std::optional<std::string> initiatorUrl() const override { return initiatorUrl_; }
  void start(const std::string& path, std::function<void(const DownloadOutcome&)> done) override;
  void cancel() override;

 private:
  void finish(const DownloadOutcome& outcome);
  static void handleFailed(WebKitDownload*, GError* error, gpointer self);
  static void handleFinished(WebKitDownload*, gpointer self);

  GObjectRef<WebKitDownload> download_;
  std::string suggestedFileName_;
  std::string documentUrl_;
  std::optional<std::string> initiatorUrl_;
  std::function<void(const DownloadOutcome&)> done_;
  std::shared_ptr<WebKitDownloadPort> keepAlive_;
  std::vector<SignalConnection> connections_;
  bool ended_ = false;
};

}  // namespace tilewick
