#include "platform/gtk/presence/WaylandToplevelList.h"

#include <algorithm>

namespace tilewick {

void destroyProxy(zwlr_foreign_toplevel_handle_v1* proxy) { zwlr_foreign_toplevel_handle_v1_destroy(proxy); }
void destroyProxy(zwlr_foreign_toplevel_manager_v1* proxy) { zwlr_foreign_toplevel_manager_v1_destroy(proxy); }

namespace {

constexpr uint32_t kToplevelManagerVersion = 3;

WaylandToplevelList& listOf(void* data) { return *static_cast<WaylandToplevelList*>(data); }

}  // namespace

// The listeners are tables of plain functions; each forwards to the list it was given.
const zwlr_foreign_toplevel_manager_v1_listener WaylandToplevelList::managerListener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
      auto& list = listOf(data);
      auto toplevel = std::make_unique<Toplevel>();
      toplevel->handle.reset(handle);
      zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, &list);
      list.toplevels_[handle] = std::move(toplevel);
    },
    [](void* data, zwlr_foreign_toplevel_manager_v1*) {
      auto& list = listOf(data);
      list.toplevels_.clear();
      list.manager_.reset();
    },
};

const zwlr_foreign_toplevel_handle_v1_listener WaylandToplevelList::toplevelListener = {
    // title
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    // app_id
    [](void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
      auto& toplevels = listOf(data).toplevels_;
      if (auto found = toplevels.find(handle); found != toplevels.end()) {
        found->second->pendingAppId = appId ? appId : "";
      }
    },
    // output_enter, output_leave
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    // state: the full list of states each time
    [](void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
      auto& toplevels = listOf(data).toplevels_;
      auto found = toplevels.find(handle);
      if (found == toplevels.end()) return;
      bool activated = false;
      const auto* state = static_cast<const uint32_t*>(states->data);
      for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
        if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) activated = true;
      }
      found->second->pendingActivated = activated;
    },
    // done: the changes since the last done take effect together
    [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
      auto& toplevels = listOf(data).toplevels_;
      if (auto found = toplevels.find(handle); found != toplevels.end()) {
        found->second->appId = found->second->pendingAppId;
        found->second->activated = found->second->pendingActivated;
      }
    },
    // closed: the handle is useless from now on
    [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
      listOf(data).toplevels_.erase(handle);
    },
    // parent
    [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

void WaylandToplevelList::bind(wl_registry* registry, uint32_t name, uint32_t version) {
  manager_.reset(static_cast<zwlr_foreign_toplevel_manager_v1*>(
      wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                       std::min(version, kToplevelManagerVersion))));
  zwlr_foreign_toplevel_manager_v1_add_listener(manager_.get(), &managerListener, this);
}

std::optional<FrontmostApplication> WaylandToplevelList::frontmost() {
  for (const auto& [handle, toplevel] : toplevels_) {
    if (!toplevel->activated) continue;
    FrontmostApplication app;
    app.identifier = toplevel->appId;
    app.name = names_.nameFor(app.identifier).value_or(app.identifier);
    return app;
  }
  return std::nullopt;
}

std::vector<std::string> WaylandToplevelList::runningIdentifiers() const {
  std::vector<std::string> identifiers;
  for (const auto& [handle, toplevel] : toplevels_) {
    if (!toplevel->appId.empty()) identifiers.push_back(toplevel->appId);
  }
  return identifiers;
}

}  // namespace tilewick
