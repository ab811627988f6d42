#pragma once

#include "platform/GraphicsStack.h"

#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// Tells a hardware OpenGL driver from Mesa's software rasterisers without loading OpenGL (which
// would cost the start time and memory that this answer is meant to save): the Mesa variables
// that force software rendering, then the kernel's render nodes and the drivers behind them.
class GtkGraphicsStack : public GraphicsStack {
 public:
  GraphicsDriver openGLDriver() override;

  // The decision on given facts, for the tests: the values of LIBGL_ALWAYS_SOFTWARE and
  // GALLIUM_DRIVER, the kernel drivers of the render nodes, and whether NVIDIA's own driver is
  // loaded.
  static GraphicsDriver classify(const std::optional<std::string>& alwaysSoftware,
                                 const std::optional<std::string>& galliumDriver,
                                 const std::vector<std::string>& renderNodeDrivers,
                                 bool nvidiaDriver);
};

}  // namespace tilewick
