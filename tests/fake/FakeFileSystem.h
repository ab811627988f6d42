#pragma once

#include "platform/FileSystem.h"

#include <map>
#include <set>
#include <string>

namespace tilewick {

// Files in memory. A folder exists once created or once a file lies below it; a test makes a
// folder unwritable (or a folder impossible to create) by listing it in `readOnlyFolders`.
class FakeFileSystem : public FileSystem {
 public:
  std::string userConfigDirectory() const override { return configDirectory; }
  std::string installedExecutablePath() const override { return installedExecutable; }
  std::optional<std::string> runningExecutablePath() const override { return runningExecutable; }

  bool fileExists(const std::string& path) const override {
    return files.count(path) > 0 || executables.count(path) > 0;
  }
  bool isExecutableFile(const std::string& path) const override {
    return executables.count(path) > 0;
  }
  std::optional<std::string> readFile(const std::string& path) const override {
    auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  bool createDirectories(const std::string& path) override {
    if (isReadOnly(path)) return false;
    folders.insert(path);
    return true;
  }
  bool writeFileAtomically(const std::string& path, const std::string& contents) override {
    ++writeCount;
    std::string folder = path.substr(0, path.rfind('/'));
    if (isReadOnly(folder) || !folders.count(folder)) return false;
    files[path] = contents;
    return true;
  }
  bool removeFile(const std::string& path) override {
    if (isReadOnly(path.substr(0, path.rfind('/')))) return false;
    return files.erase(path) > 0;
  }
  bool replaceFile(const std::string& from, const std::string& to) override {
    auto found = files.find(from);
    if (found == files.end() || isReadOnly(to.substr(0, to.rfind('/')))) return false;
    files[to] = found->second;
    files.erase(from);
    return true;
  }

  std::string configDirectory = "/home/user/.config";
  std::string installedExecutable = "/usr/local/bin/tilewick";
  std::optional<std::string> runningExecutable = "/home/user/build/tilewick";
  std::map<std::string, std::string> files;
  std::set<std::string> folders{"/home/user/Pictures"};
  std::set<std::string> executables;
  std::set<std::string> readOnlyFolders;
  int writeCount = 0;

 private:
  bool isReadOnly(const std::string& path) const {
    for (const std::string& folder : readOnlyFolders) {
      if (path == folder || path.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
  }
};

}  // namespace tilewick
