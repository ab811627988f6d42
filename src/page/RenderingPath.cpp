#include "page/RenderingPath.h"

#include "base/UnicodeText.h"

#include <cstdlib>

namespace tilewick {
namespace {

// The path a value of the variable names, if it names one.
std::optional<RenderingPath> forcedRenderingPath(const std::optional<std::string>& forced) {
  if (!forced) return std::nullopt;
  const std::string value = asciiLowercase(trimWhitespaceAndNewlines(*forced));
  if (value == "gpu") return RenderingPath{true, true};
  if (value == "cpu") return RenderingPath{false, false};
  return std::nullopt;
}

}  // namespace

RenderingPath chooseRenderingPath(GraphicsDriver driver, const std::optional<std::string>& forced) {
  if (auto path = forcedRenderingPath(forced)) return *path;
  const bool hardware = driver == GraphicsDriver::Hardware;
  return RenderingPath{hardware, hardware};
}

// Only a variable that names a path is followed; the graphics stack is not asked then.
RenderingPath renderingPathFromEnvironment(GraphicsStack& graphics) {
  const char* value = std::getenv(kRenderingVariable);
  if (auto path = forcedRenderingPath(value ? std::optional<std::string>(value) : std::nullopt)) {
    return *path;
  }
  return chooseRenderingPath(graphics.openGLDriver(), std::nullopt);
}

}  // namespace tilewick
