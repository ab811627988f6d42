#pragma once

#include "platform/Rect.h"

#include <optional>
#include <vector>

namespace tilewick {

// The monitors, in the desktop's own order, with their work areas in client coordinates.
class Displays {
 public:
  virtual ~Displays() = default;
  virtual std::vector<Screen> screens() const = 0;
  virtual std::optional<Screen> mainScreen() const = 0;
};

}  // namespace tilewick
