#pragma once

#include <optional>
#include <string>

namespace tilewick {

// The user's files as the client needs them: a few folders the system defines and small,
// whole-file operations. Paths are absolute; every operation reports failure as a value.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
  virtual std::string userConfigDirectory() const = 0;
  // Where an installation of the client puts its program.
  virtual std::string installedExecutablePath() const = 0;
  // The program this process runs, when the system tells.
  virtual std::optional<std::string> runningExecutablePath() const = 0;

  virtual bool fileExists(const std::string& path) const = 0;
  // A regular file that the user may execute.
  virtual bool isExecutableFile(const std::string& path) const = 0;
  // The whole contents of a small file; none when it cannot be read.
  virtual std::optional<std::string> readFile(const std::string& path) const = 0;
  // Creates the folder and any missing parents; an existing folder is success.
  virtual bool createDirectories(const std::string& path) = 0;
  // Replaces the file's contents so that a reader sees either the old or the new file whole.
  virtual bool writeFileAtomically(const std::string& path, const std::string& contents) = 0;
  virtual bool removeFile(const std::string& path) = 0;
  // Puts the file `from` in the place of `to` in one step, replacing what was there; both lie
  // in the same folder.
  virtual bool replaceFile(const std::string& from, const std::string& to) = 0;
};

}  // namespace tilewick
