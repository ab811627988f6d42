#include "page/DeveloperTools.h"

namespace tilewick {

// Only the one exact value: "true", "yes" or " 1" left behind by a script turn nothing on.
bool developerToolsEnabled(const Desktop& desktop) {
  return desktop.environmentVariable(kDeveloperToolsVariable) == "1";
}

}  // namespace tilewick
