#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tilewick {

struct DownloadOutcome {
  bool succeeded = false;
  // The engine's reason when the file could not be fetched or written.
  std::string errorDescription;
};

// A file the page offered for download. Nothing is fetched until start() says where the
// file goes; cancel() drops it.
class Download {
 public:
  virtual ~Download() = default;
  // The name the server or the page suggested, as the engine reports it (it may hold folders).
  virtual std::string suggestedFileName() const = 0;
  // The address of the top frame's document when the download began.
  virtual std::string documentUrl() const = 0;
  // The referrer the engine sent with the file's request: the document that offered it.
  virtual std::optional<std::string> initiatorUrl() const = 0;
  // Writes the file to `path`; `done` runs once on the main thread when the file is complete
  // or the download failed.
  virtual void start(const std::string& path, std::function<void(const DownloadOutcome&)> done) = 0;
  virtual void cancel() = 0;
};

}  // namespace tilewick
