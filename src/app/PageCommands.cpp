/*
 * Builds the map-jump script by splicing the id into a selector, and clamps zoom steps to the
 * allowed range.
 */
#include "app/PageCommands.h"

#include <algorithm>

namespace tilewick {

std::string PageCommands::mapJumpScript(const std::string& mapId) {
  return "(() => {\n  window.__closeAllModals?.();\n  const btn = document.querySelector('.map-tab-btn[data-map=\"" +
         mapId + "\"]');\n  if (btn) btn.click();\n})();";
}

double PageCommands::steppedZoom(double current, double delta) {
  // 1.45 + 0.1 gives 1.5; 0.75 - 0.1 gives 0.7.
  return std::min(std::max(current + delta, kMinimumZoom), kMaximumZoom);
}

}  // namespace tilewick
