#pragma once

#include "platform/FileSystem.h"

namespace tilewick {

// The user's files through GLib: XDG folders, atomic replacement by a temporary file that is
// renamed into place.
class GioFileSystem : public FileSystem {
 public:
  // `installedExecutable`: where the installation puts the client's program.
  explicit GioFileSystem(std::string installedExecutable)
      : installedExecutable_(std::move(installedExecutable)) {}

  std::string userConfigDirectory() const override;
  std::string installedExecutablePath() const override { return installedExecutable_; }
  std::optional<std::string> runningExecutablePath() const override;
  bool fileExists(const std::string& path) const override;
  bool isExecutableFile(const std::string& path) const override;
  std::optional<std::string> readFile(const std::string& path) const override;
  bool createDirectories(const std::string& path) override;
  bool writeFileAtomically(const std::string& path, const std::string& contents) override;
  bool removeFile(const std::string& path) override;
  bool replaceFile(const std::string& from, const std::string& to) override;

 private:
  std::string installedExecutable_;
};

}  // namespace tilewick
