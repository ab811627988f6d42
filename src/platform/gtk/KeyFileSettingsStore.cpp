/*
 * Keeps the settings in one GKeyFile held in memory, reading it once at construction and saving
 * the whole file after each change. A file that exists but fails to load sets unreadable_; the
 * next save first renames it to a ".corrupt-" name and only then writes the new file. Reads never
 * touch the disk.
 */
#include "platform/gtk/KeyFileSettingsStore.h"

#include "platform/gtk/GObjectHandles.h"

#include <glib/gstdio.h>

#include <ctime>

namespace tilewick {
namespace {
constexpr const char* kGroup = "Tilewick";

// Callers must pass a non-null error.
bool isMissingFile(const GError* error) {
  return error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
}
}  // namespace

std::string KeyFileSettingsStore::defaultPath() {
  GCharPtr path(g_build_filename(g_get_user_config_dir(), "tilewick", "settings.ini", nullptr));
  return path.get();
}

KeyFileSettingsStore::KeyFileSettingsStore(std::string path)
    : path_(std::move(path)), keyFile_(g_key_file_new()) {
  GError* rawError = nullptr;
  // Comments are kept so that a later save writes them back out.
  if (g_key_file_load_from_file(keyFile_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                &rawError)) {
    return;
  }
  GErrorPtr error(rawError);
  // A missing file is not unreadable: the first save simply creates it.
  unreadable_ = !isMissingFile(error.get());
  // Whatever part was read stays out: an unreadable file reads as no settings at all.
  keyFile_.reset(g_key_file_new());
}

std::optional<std::string> KeyFileSettingsStore::read(const std::string& key) const {
  GError* rawError = nullptr;
  GCharPtr value(g_key_file_get_string(keyFile_.get(), kGroup, key.c_str(), &rawError));
  GErrorPtr error(rawError);
  // A missing key, or a missing group, gives null, which reads as no setting.
  if (!value) return std::nullopt;
  return std::string(value.get());
}

void KeyFileSettingsStore::write(const std::string& key, const std::string& value) {
  // GKeyFile holds only UTF-8 strings, so a value that is not UTF-8 is dropped without saving.
  if (!g_utf8_validate(value.c_str(), static_cast<gssize>(value.size()), nullptr)) return;
  g_key_file_set_string(keyFile_.get(), kGroup, key.c_str(), value.c_str());
  save();
}

void KeyFileSettingsStore::remove(const std::string& key) {
  // Nothing is saved when the key was not there.
  if (!g_key_file_remove_key(keyFile_.get(), kGroup, key.c_str(), nullptr)) return;
  save();
}

bool KeyFileSettingsStore::moveUnreadableFileAside() {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The "%Y%m%d-%H%M%S" pattern gives 15 characters, which fits the 32-byte buffer.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string aside = path_ + ".corrupt-" + stamp;
  // When the stamped name is taken, this tries "-1", then "-2" and so on until a name is free.
  for (int attempt = 1; g_file_test(aside.c_str(), G_FILE_TEST_EXISTS); ++attempt) {
    aside = path_ + ".corrupt-" + stamp + "-" + std::to_string(attempt);
  }
  // If the rename fails, unreadable_ stays set, so save stops and the original file is left as it
  // was.
  if (g_rename(path_.c_str(), aside.c_str()) != 0) return false;
  unreadable_ = false;
  return true;
}

// Failures leave the client running on what it has in memory; nothing on disk is lost.
void KeyFileSettingsStore::save() {
  // The unreadable file must be moved out of the way before anything is written over its path.
  if (unreadable_ && !moveUnreadableFileAside()) return;
  GCharPtr folder(g_path_get_dirname(path_.c_str()));
  // The folder is created private to the user.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
  GError* rawError = nullptr;
  g_key_file_save_to_file(keyFile_.get(), path_.c_str(), &rawError);
  GErrorPtr error(rawError);
}

}  // namespace tilewick
