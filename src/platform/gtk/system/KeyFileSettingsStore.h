#pragma once

#include "platform/SettingsStore.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <string>

namespace tilewick {

// The settings as a key file, group [Tilewick], rewritten atomically on every change. The file
// is read again whenever it changed on disk, so that an edit made while the client runs is
// kept; a settings file that is a symbolic link stays one, the file it points to being
// replaced. A file that cannot be read is never overwritten: it is moved aside before the
// first write. Temporary files that an interrupted save left behind are removed at start.
class KeyFileSettingsStore : public SettingsStore {
 public:
  explicit KeyFileSettingsStore(std::string path);
  // $XDG_CONFIG_HOME/tilewick/settings.ini
  static std::string defaultPath();

  std::optional<std::string> read(const std::string& key) const override;
  bool write(const std::string& key, const std::string& value) override;
  bool remove(const std::string& key) override;

  bool loadedUnreadableFile() const { return unreadable_; }

  // A save's temporary file this old belongs to no save still under way.
  static constexpr gint64 kStaleTemporaryFileSeconds = 10;

 private:
  // What tells one version of the file from another.
  struct FileStamp {
    guint64 device = 0;
    guint64 inode = 0;
    gint64 size = 0;
    gint64 modifiedNs = 0;
    gint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static std::optional<FileStamp> stampOf(const std::string& path);

  void refresh() const;
  void load() const;
  bool save();
  bool moveUnreadableFileAside(const std::string& target);
  void removeStaleTemporaryFiles() const;

  struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
  };
  std::string path_;
  mutable std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile_;
  mutable bool unreadable_ = false;
  // The version of the file last read or written; absent while there is no file.
  mutable std::optional<FileStamp> stamp_;
};

// The file a path names once every symbolic link on the way to it is followed (the path itself
// when it is no link); nothing when the links go round in a circle.
std::optional<std::string> followSymbolicLinks(const std::string& path);

}  // namespace tilewick
