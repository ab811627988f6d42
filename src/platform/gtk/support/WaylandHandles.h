#pragma once

#include <wayland-client.h>

#include <memory>

namespace tilewick {

// Owning wrappers for Wayland client objects: each proxy is destroyed with its protocol's
// own destructor (which also tells the compositor where the protocol has a destructor
// request), the display connection by disconnecting.

template <typename T, void (*Destroy)(T*)>
struct WaylandProxyDeleter {
  void operator()(T* proxy) const {
    if (proxy) Destroy(proxy);
  }
};

template <typename T, void (*Destroy)(T*)>
using WaylandProxy = std::unique_ptr<T, WaylandProxyDeleter<T, Destroy>>;

using WaylandDisplayPtr = WaylandProxy<wl_display, wl_display_disconnect>;

// The core protocol's destructors are static inline functions of its header; these give them
// the external linkage that the type of a member of a class in a header needs.
void destroyProxy(wl_registry* proxy);
void destroyProxy(wl_callback* proxy);
void destroyProxy(wl_seat* proxy);
void destroyProxy(wl_output* proxy);

}  // namespace tilewick
