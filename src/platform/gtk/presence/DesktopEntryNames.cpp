#include "platform/gtk/presence/DesktopEntryNames.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tilewick {
namespace {

std::optional<std::string> entryName(GDesktopAppInfo* info) {
  if (!info) return std::nullopt;
  const char* name = g_app_info_get_name(G_APP_INFO(info));
  if (!name || !*name) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> nameOfEntry(const std::string& desktopId) {
  auto info = GObjectRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new(desktopId.c_str()));
  return entryName(info.get());
}

struct AppInfoListDeleter {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

}  // namespace

DesktopEntryNames::DesktopEntryNames()
    : monitor_(GObjectRef<GAppInfoMonitor>::adopt(g_app_info_monitor_get())) {
  changed_ = connectSignal(monitor_.get(), "changed", handleChanged, this);
}

DesktopEntryNames::~DesktopEntryNames() = default;

void DesktopEntryNames::handleChanged(GAppInfoMonitor*, gpointer self) {
  auto* names = static_cast<DesktopEntryNames*>(self);
  names->cache_.clear();
  names->byWindowClass_.reset();
}

std::optional<std::string> DesktopEntryNames::nameFor(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  auto cached = cache_.find(identifier);
  if (cached != cache_.end()) return cached->second;
  auto name = lookUp(identifier);
  cache_.emplace(identifier, name);
  return name;
}

std::optional<std::string> DesktopEntryNames::lookUp(const std::string& identifier) {
  if (auto name = nameOfEntry(identifier + ".desktop")) return name;
  std::string lower = identifier;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower != identifier) {
    if (auto name = nameOfEntry(lower + ".desktop")) return name;
  }
  if (!byWindowClass_) indexWindowClasses();
  auto found = byWindowClass_->find(identifier);
  if (found != byWindowClass_->end()) return found->second;
  return std::nullopt;
}

// Reading every installed entry is the costly part, so it happens once, when a class is first
// not found by file name.
void DesktopEntryNames::indexWindowClasses() {
  byWindowClass_.emplace();
  std::unique_ptr<GList, AppInfoListDeleter> all(g_app_info_get_all());
  for (GList* item = all.get(); item; item = item->next) {
    auto* info = G_DESKTOP_APP_INFO(item->data);
    const char* windowClass = g_desktop_app_info_get_startup_wm_class(info);
    if (!windowClass || !*windowClass) continue;
    if (auto name = entryName(info)) byWindowClass_->emplace(windowClass, *name);
  }
}

}  // namespace tilewick
