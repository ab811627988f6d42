#pragma once

namespace tilewick {

// What draws the desktop's OpenGL: a hardware driver of a graphics card, or a software
// rasteriser (llvmpipe, softpipe) or nothing at all.
enum class GraphicsDriver { Hardware, Software };

// The graphics stack the web engine would composite with. Asked once, at start.
class GraphicsStack {
 public:
  virtual ~GraphicsStack() = default;
  virtual GraphicsDriver openGLDriver() = 0;
};

}  // namespace tilewick
