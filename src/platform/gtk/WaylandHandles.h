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

}  // namespace tilewick
