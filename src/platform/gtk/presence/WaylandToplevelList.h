#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/presence/DesktopEntryNames.h"
#include "platform/gtk/support/WaylandHandles.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// The protocol's destructors are static inline functions of the generated header; these give
// them the external linkage that the type of a member of a class in a header needs.
void destroyProxy(zwlr_foreign_toplevel_handle_v1* proxy);
void destroyProxy(zwlr_foreign_toplevel_manager_v1* proxy);

// The wlroots foreign-toplevel list, for the focused and running applications. It rides on a
// connection its owner reads and binds for it; everything is learnt from events, and the
// queries only read memory.
class WaylandToplevelList {
 public:
  WaylandToplevelList() = default;
  WaylandToplevelList(const WaylandToplevelList&) = delete;
  WaylandToplevelList& operator=(const WaylandToplevelList&) = delete;

  // Binds the toplevel manager that the registry announced as the global `name`.
  void bind(wl_registry* registry, uint32_t name, uint32_t version);
  // Whether the compositor offered its list (and has not ended it).
  bool bound() const { return manager_ != nullptr; }
  std::optional<FrontmostApplication> frontmost();
  std::vector<std::string> runningIdentifiers() const;
  // The connection broke: no window is known any more.
  void forgetWindows() { toplevels_.clear(); }

 private:
  struct Toplevel {
    WaylandProxy<zwlr_foreign_toplevel_handle_v1, destroyProxy> handle;
    std::string appId;
    bool activated = false;
    // Changes take effect together at the "done" event.
    std::string pendingAppId;
    bool pendingActivated = false;
  };

  static const zwlr_foreign_toplevel_manager_v1_listener managerListener;
  static const zwlr_foreign_toplevel_handle_v1_listener toplevelListener;

  // Declared before the windows, which go first (members are destroyed in reverse).
  WaylandProxy<zwlr_foreign_toplevel_manager_v1, destroyProxy> manager_;
  std::map<zwlr_foreign_toplevel_handle_v1*, std::unique_ptr<Toplevel>> toplevels_;
  DesktopEntryNames names_;
};

}  // namespace tilewick
