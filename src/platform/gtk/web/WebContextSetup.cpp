#include "platform/gtk/web/WebContextSetup.h"

#include "platform/gtk/webprocess/PageCallMessages.h"

#include <glib/gstdio.h>

#include <memory>
#include <optional>
#include <string>

namespace tilewick {
namespace {

struct MemoryPressureSettingsDeleter {
  void operator()(WebKitMemoryPressureSettings* settings) const {
    webkit_memory_pressure_settings_free(settings);
  }
};
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsDeleter>;

// The engine's settings for a memory limit of the web process; none for its own limit.
MemoryPressureSettingsPtr memoryPressureSettings(unsigned limitMiB) {
  if (limitMiB == 0) return nullptr;
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), limitMiB);
  return settings;
}

// The website data (cookies, storage) and the cache are the member's alone: their folders are
// private before the engine writes into them, also when an earlier run left them open.
void makePrivateFolder(const gchar* path) {
  constexpr int kOwnerOnly = 0700;
  g_mkdir_with_parents(path, kOwnerOnly);
  g_chmod(path, kOwnerOnly);
}

// The folder of the client's module for the web process, found from the program's own place:
// beside it in a build tree (the tests' programs sit one folder down), or in the library
// folder of the prefix it is installed in.
std::optional<std::string> pageCallModuleFolder() {
  GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) return std::nullopt;
  GCharPtr programFolder(g_path_get_dirname(program.get()));
  const std::string folder = programFolder.get();
  const std::string candidates[] = {folder + "/web-extensions", folder + "/../web-extensions",
                                    folder + "/" TILEWICK_INSTALLED_WEB_EXTENSIONS};
  for (const std::string& candidate : candidates) {
    GCharPtr module(g_build_filename(candidate.c_str(), page_call_messages::kModuleFile, nullptr));
    if (g_file_test(module.get(), G_FILE_TEST_IS_REGULAR)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

GObjectRef<WebKitWebContext> createWebContext(const WebViewConfiguration& configuration) {
  GCharPtr dataDirectory(
      g_build_filename(g_get_user_data_dir(), configuration.storageName.c_str(), nullptr));
  GCharPtr cacheDirectory(
      g_build_filename(g_get_user_cache_dir(), configuration.storageName.c_str(), nullptr));
  makePrivateFolder(dataDirectory.get());
  makePrivateFolder(cacheDirectory.get());
  auto dataManager = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", dataDirectory.get(), "base-cache-directory", cacheDirectory.get(),
      nullptr));
  // A certificate the system does not trust stops the load; nothing ever accepts it.
  webkit_website_data_manager_set_tls_errors_policy(dataManager.get(),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  MemoryPressureSettingsPtr memoryPressure =
      memoryPressureSettings(configuration.webProcessMemoryLimitMiB);
  auto context = GObjectRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager.get(),
                   "memory-pressure-settings", memoryPressure.get(), nullptr)));
  // Without the module every page call goes as a script, as before it existed.
  if (auto folder = pageCallModuleFolder()) {
    webkit_web_context_set_web_extensions_directory(context.get(), folder->c_str());
  }
  if (configuration.singleDocumentCaches) {
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  }
  GCharPtr cookiePath(g_build_filename(dataDirectory.get(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                               cookiePath.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

}  // namespace tilewick
