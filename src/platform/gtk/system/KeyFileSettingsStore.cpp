/*
 * Keeps the client's settings as strings in one group of a GLib key file on disk. The constructor
 * removes stale save temporaries, records the file's stamp and loads it. Every read, write and
 * remove first calls refresh, which reloads only when stat reports a different device, inode, size
 * or timestamp. Each change is saved at once: save follows symbolic links to the real file, moves
 * an unreadable file aside, replaces the target through GLib's consistent write and records the
 * new stamp. The key file, the unreadable flag and the stamp are mutable so that const reads can
 * reload.
 */
#include "platform/gtk/system/KeyFileSettingsStore.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <glib/gstdio.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>

namespace tilewick {
namespace {
constexpr const char* kGroup = "Tilewick";
// A chain of more than 40 links is treated as a circle, so a very long but finite chain also
// yields nothing.
constexpr int kMaximumLinkHops = 40;

bool isMissingFile(const GError* error) {
  return error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
}

// GLib's atomic save writes "<name>.XXXXXX" beside the file and renames it into place.
bool isSaveTemporaryOf(const std::string& entry, const std::string& fileName) {
  constexpr std::size_t kRandomPart = 6;
  // For settings.ini (12 characters) an entry must be 19 long, e.g. settings.ini.Ab12Cd; the dot
  // and six ASCII letters or digits are checked next.
  if (entry.size() != fileName.size() + 1 + kRandomPart) return false;
  if (entry.compare(0, fileName.size(), fileName) != 0 || entry[fileName.size()] != '.') {
    return false;
  }
  for (std::size_t i = fileName.size() + 1; i < entry.size(); ++i) {
    if (!g_ascii_isalnum(entry[i])) return false;
  }
  return true;
}

std::string folderOf(const std::string& path) {
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  return folder.get();
}

}  // namespace

std::optional<std::string> followSymbolicLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaximumLinkHops; ++hop) {
    GCharPtr link(g_file_read_link(current.c_str(), nullptr));
    // A path that is no link, or cannot be read as one because it is missing, ends the walk, so a
    // dangling link yields the missing target it names.
    if (!link) return current;
    if (g_path_is_absolute(link.get())) {
      current = link.get();
    } else {
      // A relative target is resolved from the link's own folder, not from the working directory:
      // /a/b pointing to ../c gives /a/../c.
      GCharPtr joined(g_build_filename(folderOf(current).c_str(), link.get(), nullptr));
      current = joined.get();
    }
  }
  return std::nullopt;
}

std::string KeyFileSettingsStore::defaultPath() {
  GCharPtr path(g_build_filename(g_get_user_config_dir(), "tilewick", "settings.ini", nullptr));
  return path.get();
}

KeyFileSettingsStore::KeyFileSettingsStore(std::string path)
    : path_(std::move(path)), keyFile_(g_key_file_new()) {
  removeStaleTemporaryFiles();
  // The stamp is taken before the load, so a change that lands between the two is caught at the
  // next refresh instead of being missed.
  stamp_ = stampOf(path_);
  load();
}

std::optional<KeyFileSettingsStore::FileStamp> KeyFileSettingsStore::stampOf(
    const std::string& path) {
  struct stat info {};
  // A missing or unreachable file stamps as nothing, which equals another nothing, so a file that
  // stays absent is never reloaded.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = static_cast<guint64>(info.st_dev);
  stamp.inode = static_cast<guint64>(info.st_ino);
  stamp.size = static_cast<gint64>(info.st_size);
  // Nanosecond times and the change time catch rewrites of the same size within one second, and a
  // rename into place also changes the inode.
  stamp.modifiedNs = static_cast<gint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.changedNs = static_cast<gint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return stamp;
}

// An unreadable file reads as no settings at all: whatever part of it was read stays out.
void KeyFileSettingsStore::load() const {
  // Starting from an empty key file each time means keys removed on disk also disappear from
  // memory.
  keyFile_.reset(g_key_file_new());
  unreadable_ = false;
  GError* rawError = nullptr;
  if (g_key_file_load_from_file(keyFile_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                &rawError)) {
    return;
  }
  GErrorPtr error(rawError);
  // A missing file simply means empty settings; any other failure, such as a syntax error or
  // denied permission, marks the file unreadable so the next save moves it aside first.
  unreadable_ = !isMissingFile(error.get());
  keyFile_.reset(g_key_file_new());
}

// Someone (the user, a dotfiles tool) may have changed the file since it was last seen.
void KeyFileSettingsStore::refresh() const {
  std::optional<FileStamp> now = stampOf(path_);
  // The optionals compare equal only when both are absent or both hold equal stamps.
  if (now == stamp_) return;
  stamp_ = now;
  load();
}

std::optional<std::string> KeyFileSettingsStore::read(const std::string& key) const {
  refresh();
  GError* rawError = nullptr;
  GCharPtr value(g_key_file_get_string(keyFile_.get(), kGroup, key.c_str(), &rawError));
  GErrorPtr error(rawError);
  // A missing key or group gives null, and its error is only freed.
  if (!value) return std::nullopt;
  return std::string(value.get());
}

bool KeyFileSettingsStore::write(const std::string& key, const std::string& value) {
  // A key file holds UTF-8 text only; other bytes are refused as if never written.
  if (!g_utf8_validate(value.c_str(), static_cast<gssize>(value.size()), nullptr)) return true;
  // Refreshing first applies the change to what is on disk now, so an outside edit to other keys
  // survives the save.
  refresh();
  g_key_file_set_string(keyFile_.get(), kGroup, key.c_str(), value.c_str());
  return save();
}

bool KeyFileSettingsStore::remove(const std::string& key) {
  refresh();
  // Removing a key that is not present saves nothing and counts as success.
  if (!g_key_file_remove_key(keyFile_.get(), kGroup, key.c_str(), nullptr)) return true;
  return save();
}

bool KeyFileSettingsStore::moveUnreadableFileAside(const std::string& target) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string aside = target + ".corrupt-" + stamp;
  // The name carries the local time to the second; if that name is taken, -1, -2 and so on are
  // appended until a free one is found.
  for (int attempt = 1; g_file_test(aside.c_str(), G_FILE_TEST_EXISTS); ++attempt) {
    aside = target + ".corrupt-" + stamp + "-" + std::to_string(attempt);
  }
  if (g_rename(target.c_str(), aside.c_str()) != 0) return false;
  // unreadable_ is cleared only after a successful rename, so a failed move is retried at the next
  // save instead of being overwritten.
  unreadable_ = false;
  return true;
}

// A failure leaves the client running on what it has in memory; nothing on disk is lost. The
// replace happens at the end of any symbolic links, so a linked settings file stays linked.
bool KeyFileSettingsStore::save() {
  std::optional<std::string> target = followSymbolicLinks(path_);
  if (!target) return false;
  if (unreadable_ && !moveUnreadableFileAside(*target)) return false;
  // Creates the target's folder with mode 0700 when it is missing, as on a first save into a fresh
  // config folder.
  if (g_mkdir_with_parents(folderOf(*target).c_str(), 0700) != 0) return false;
  gsize length = 0;
  GCharPtr data(g_key_file_to_data(keyFile_.get(), &length, nullptr));
  if (!data) return false;
  GError* rawError = nullptr;
  // CONSISTENT writes a temporary file beside the target and renames it into place; ONLY_EXISTING
  // limits the durability guarantees to a target that already exists; 0666 is the mode of a new
  // file, reduced by the umask.
  const bool saved = g_file_set_contents_full(
      target->c_str(), data.get(), static_cast<gssize>(length),
      static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                         G_FILE_SET_CONTENTS_ONLY_EXISTING),
      0666, &rawError);
  GErrorPtr error(rawError);
  // The stamp is taken through path_, which stat follows to the target, so the next refresh does
  // not reload the file just written; it is taken even after a failed save.
  stamp_ = stampOf(path_);
  return saved;
}

// Only a save killed half-way leaves such a file; one this old is no save still running.
void KeyFileSettingsStore::removeStaleTemporaryFiles() const {
  std::optional<std::string> target = followSymbolicLinks(path_);
  // When the links form a circle, the folder of path_ itself is searched.
  const std::string file = target.value_or(path_);
  const std::string folder = folderOf(file);
  GCharPtr baseName(g_path_get_basename(file.c_str()));
  GDirPtr dir(g_dir_open(folder.c_str(), 0, nullptr));
  if (!dir) return;
  const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
  while (const gchar* entry = g_dir_read_name(dir.get())) {
    if (!isSaveTemporaryOf(entry, baseName.get())) continue;
    GCharPtr candidate(g_build_filename(folder.c_str(), entry, nullptr));
    GStatBuf info;
    // g_lstat does not follow links, so only regular files with a temporary's name are removed,
    // and a link with such a name is left alone.
    if (g_lstat(candidate.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A temporary younger than kStaleTemporaryFileSeconds may belong to a save still under way and
    // is kept.
    if (now - static_cast<gint64>(info.st_mtime) < kStaleTemporaryFileSeconds) continue;
    g_unlink(candidate.get());
  }
}

}  // namespace tilewick
