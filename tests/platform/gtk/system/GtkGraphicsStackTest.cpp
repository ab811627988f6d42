/*
 * Checks GtkGraphicsStack::classify on a table of cases. Four inputs decide between Hardware and
 * Software: Mesa's always-software setting, the chosen Gallium driver, the drivers behind the
 * render nodes, and whether NVIDIA's driver is present.
 */
#include <gtest/gtest.h>

#include "platform/gtk/system/GtkGraphicsStack.h"

namespace tilewick {
namespace {

TEST(GtkGraphicsStackTest, TellsHardwareDriversFromSoftwareRasterisers) {
  using Drivers = std::vector<std::string>;
  struct Case {
    const char* what;
    std::optional<std::string> alwaysSoftware;
    std::optional<std::string> gallium;
    Drivers renderNodes;
    bool nvidia;
    GraphicsDriver expected;
  };
  // Only a render node with a non-virtual driver counts as hardware. The NVIDIA flag gives
  // Hardware even with no node at all, while "1" or a llvmpipe choice gives Software despite a
  // real card.
  const Case cases[] = {
      {"no render node (a virtual machine, a container)", {}, {}, {}, false, GraphicsDriver::Software},
      {"an Intel card", {}, {}, {"i915"}, false, GraphicsDriver::Hardware},
      {"only a virtual render node", {}, {}, {"vgem"}, false, GraphicsDriver::Software},
      {"a virtual node beside a real one", {}, {}, {"vkms", "amdgpu"}, false, GraphicsDriver::Hardware},
      {"NVIDIA's own driver", {}, {}, {}, true, GraphicsDriver::Hardware},
      {"Mesa told to render in software", "1", {}, {"i915"}, false, GraphicsDriver::Software},
      {"Mesa told not to", "0", {}, {"i915"}, false, GraphicsDriver::Hardware},
      {"llvmpipe chosen", {}, "llvmpipe", {"amdgpu"}, false, GraphicsDriver::Software},
      {"a hardware Gallium driver chosen", {}, "radeonsi", {"amdgpu"}, false, GraphicsDriver::Hardware},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GtkGraphicsStack::classify(c.alwaysSoftware, c.gallium, c.renderNodes, c.nvidia),
              c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace tilewick
