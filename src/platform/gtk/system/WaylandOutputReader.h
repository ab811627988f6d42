#pragma once

#include "platform/WindowSystems.h"
#include "platform/gtk/support/WaylandHandles.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tilewick {

// The protocol's destructors are static inline functions of the generated header; these give
// them the external linkage that the type of a member of a class in a header needs.
void destroyProxy(zxdg_output_manager_v1* proxy);
void destroyProxy(zxdg_output_v1* proxy);

// Reads the outputs of the Wayland session on a short connection of its own, before the
// toolkit opens its display: each output's current mode, buffer scale and turn (wl_output),
// and its logical size where the compositor tells it (xdg-output).
class WaylandOutputReader {
 public:
  // None outside a Wayland session, or when the compositor cannot be reached.
  static std::vector<OutputPixels> read();
  ~WaylandOutputReader();
  WaylandOutputReader(const WaylandOutputReader&) = delete;
  WaylandOutputReader& operator=(const WaylandOutputReader&) = delete;

 private:
  struct Output {
    WaylandProxy<wl_output, destroyProxy> output;
    WaylandProxy<zxdg_output_v1, destroyProxy> logical;
    OutputPixels pixels;
  };

  explicit WaylandOutputReader(WaylandDisplayPtr display);
  bool readAll();
  void bindGlobal(uint32_t name, const char* interface, uint32_t version);
  std::vector<OutputPixels> pixels() const;

  static const wl_registry_listener registryListener;
  static const wl_output_listener outputListener;
  static const zxdg_output_v1_listener logicalListener;

  WaylandDisplayPtr display_;
  WaylandProxy<wl_registry, destroyProxy> registry_;
  WaylandProxy<zxdg_output_manager_v1, destroyProxy> outputManager_;
  std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace tilewick
