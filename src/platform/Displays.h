#pragma once

#include "base/Rect.h"

#include <functional>
#include <optional>
#include <vector>

namespace tilewick {

// The monitors, in the desktop's own order, with their work areas in client coordinates.
class Displays {
 public:
  virtual ~Displays() = default;
  virtual std::vector<Screen> screens() const = 0;
  virtual std::optional<Screen> mainScreen() const = 0;
  // Runs `onChanged` whenever monitors are plugged, unplugged or change their size; one
  // observer, replaced by the next call.
  virtual void setOnScreensChanged(std::function<void()> onChanged) = 0;
};

}  // namespace tilewick
