#include "page/RenderingPath.h"

#include "platform/UnicodeText.h"

#include <cstdlib>

namespace tilewick {

RenderingPath chooseRenderingPath(GraphicsDriver driver, const std::optional<std::string>& forced) {
  if (forced) {
    const std::string value = asciiLowercase(trimWhitespaceAndNewlines(*forced));
    if (value == "gpu") return RenderingPath{true};
    if (value == "cpu") return RenderingPath{false};
  }
  return RenderingPath{driver == GraphicsDriver::Hardware};
}

// Only a variable that names a path is followed; the graphics stack is not asked then.
RenderingPath renderingPathFromEnvironment(GraphicsStack& graphics) {
  std::optional<std::string> forced;
  if (const char* value = std::getenv(kRenderingVariable)) forced = value;
  if (forced) {
    RenderingPath chosen = chooseRenderingPath(GraphicsDriver::Software, forced);
    if (chosen == chooseRenderingPath(GraphicsDriver::Hardware, forced)) return chosen;
  }
  return chooseRenderingPath(graphics.openGLDriver(), std::nullopt);
}

}  // namespace tilewick
