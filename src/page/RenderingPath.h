#pragma once

#include "platform/GraphicsStack.h"

#include <optional>
#include <string>

namespace tilewick {

// How the web engine draws pages. With a graphics card it composites on the card. Without one,
// compositing through a software OpenGL rasteriser costs several times what plain painting
// costs, in both the engine's processes, so the engine paints without compositing.
//
// WebGL is offered by the same rule. On a software rasteriser every WebGL frame goes through
// OpenGL emulated on the processor, and a game engine that finds WebGL takes it and runs at a
// fraction of the frames its 2D canvas renderer would draw; without WebGL such pages fall back
// to that renderer, as they do in Chromium on the same machine.
struct RenderingPath {
  bool hardwareAcceleration = true;
  bool webGL = true;
  bool operator==(const RenderingPath&) const = default;
};

// The environment variable that overrides the detection: "gpu" composites and offers WebGL on
// the graphics stack whatever it is, "cpu" does neither; any other value leaves the choice to
// the detection.
inline constexpr const char* kRenderingVariable = "TILEWICK_RENDERING";

RenderingPath chooseRenderingPath(GraphicsDriver driver, const std::optional<std::string>& forced);

// The path for this process: the variable if set, else what the graphics stack reports.
RenderingPath renderingPathFromEnvironment(GraphicsStack& graphics);

}  // namespace tilewick
