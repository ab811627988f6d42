#pragma once

#include "platform/SettingsStore.h"

#include <glib.h>

#include <memory>
#include <string>

namespace tilewick {

// The settings as a key file, group [Tilewick], rewritten atomically on every change. A file
// that cannot be read is never overwritten: it is moved aside before the first write.
class KeyFileSettingsStore : public SettingsStore {
 public:
  explicit KeyFileSettingsStore(std::string path);
  // $XDG_CONFIG_HOME/tilewick/settings.ini
  static std::string defaultPath();

  std::optional<std::string> read(const std::string& key) const override;
  void write(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

  bool loadedUnreadableFile() const { return unreadable_; }

 private:
  void save();
  bool moveUnreadableFileAside();

  struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
  };
  std::string path_;
  std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile_;
  bool unreadable_ = false;
};

}  // namespace tilewick
