#pragma once

#include "platform/Desktop.h"

namespace tilewick {

// The engine's developer tools (the context menu's "Inspect Element" and its console) reach
// everything the campus can reach, the bridge included, so a member told to paste something
// there would hand the campus's powers to whoever told them. They are off unless a campus
// developer starts the client with this variable set to exactly "1".
inline constexpr const char* kDeveloperToolsVariable = "TILEWICK_DEVELOPER_TOOLS";

bool developerToolsEnabled(const Desktop& desktop);

}  // namespace tilewick
