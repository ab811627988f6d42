#pragma once

#include <string>

namespace tilewick {

// Services of the user's desktop outside the client's own window.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens an address with the user's default handler (the browser for web links).
  virtual void openInDefaultHandler(const std::string& url) = 0;
};

}  // namespace tilewick
