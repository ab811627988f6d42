#pragma once

#include "platform/WindowSystems.h"

namespace tilewick {

// The session's facts from the environment and a short Wayland connection; the preference
// becomes the order of GDK's allowed backends, set before GTK opens its display.
class GdkWindowSystems : public WindowSystems {
 public:
  WindowSystemFacts facts() override;
  void prefer(WindowSystemPreference preference) override;
};

}  // namespace tilewick
