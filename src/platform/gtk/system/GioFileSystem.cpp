/*
 * Carries out the client's file operations with GLib: it locates the config folder and the running
 * program, tests, reads and writes files, and creates, removes and renames them. Errors that GLib
 * reports are freed and reduced to a bool or an empty optional, so callers learn of a failure but
 * not its reason.
 */
#include "platform/gtk/system/GioFileSystem.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace tilewick {

std::string GioFileSystem::userConfigDirectory() const {
  // Read at each call rather than through GLib's once-per-process cache, so the folder follows
  // the environment the client was started with even when it changes under a test.
  const char* configured = g_getenv("XDG_CONFIG_HOME");
  if (configured && g_path_is_absolute(configured)) return configured;
  GCharPtr fallback(g_build_filename(g_get_home_dir(), ".config", nullptr));
  return fallback.get();
}

std::optional<std::string> GioFileSystem::runningExecutablePath() const {
  // /proc/self/exe is the Linux link to the running program; if it cannot be read, the path is
  // reported as unknown rather than guessed.
  GCharPtr target(g_file_read_link("/proc/self/exe", nullptr));
  if (!target || !*target) return std::nullopt;
  return std::string(target.get());
}

bool GioFileSystem::fileExists(const std::string& path) const {
  return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

bool GioFileSystem::isExecutableFile(const std::string& path) const {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) &&
         g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE);
}

std::optional<std::string> GioFileSystem::readFile(const std::string& path) const {
  gchar* rawContents = nullptr;
  gsize length = 0;
  GError* rawError = nullptr;
  const gboolean read = g_file_get_contents(path.c_str(), &rawContents, &length, &rawError);
  // Both outputs are wrapped before the check, so they are freed on every path, the failing one
  // included.
  GErrorPtr error(rawError);
  GCharPtr contents(rawContents);
  if (!read) return std::nullopt;
  // Passing length keeps any NUL bytes of the file in the returned string.
  return std::string(contents.get(), length);
}

bool GioFileSystem::createDirectories(const std::string& path) {
  // Mode 0700 applies only to folders this call creates; success also requires that the path ends
  // up as a folder.
  return g_mkdir_with_parents(path.c_str(), 0700) == 0 &&
         g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

bool GioFileSystem::writeFileAtomically(const std::string& path, const std::string& contents) {
  GError* rawError = nullptr;
  // The explicit size lets contents hold NUL bytes.
  gboolean written = g_file_set_contents(path.c_str(), contents.data(),
                                         static_cast<gssize>(contents.size()), &rawError);
  GErrorPtr error(rawError);
  return written;
}

bool GioFileSystem::removeFile(const std::string& path) { return g_remove(path.c_str()) == 0; }

bool GioFileSystem::replaceFile(const std::string& from, const std::string& to) {
  // g_rename follows rename(2), which replaces an existing target in one step on the same file
  // system.
  return g_rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace tilewick
