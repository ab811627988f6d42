#pragma once

#include <string_view>

namespace tilewick {

// The script injected into every campus document, embedded at build time.
std::string_view pageScriptResource();

}  // namespace tilewick
