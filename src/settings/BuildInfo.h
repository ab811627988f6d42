#pragma once

#include <string>

namespace tilewick {

struct ServerEndpoints {
  std::string defaultServerURL;
  std::string fallbackServerURL;
};

// Fixed by the build (CMake options TILEWICK_DEFAULT_SERVER_URL, TILEWICK_FALLBACK_SERVER_URL).
ServerEndpoints buildServerEndpoints();
std::string buildAppVersion();

}  // namespace tilewick
