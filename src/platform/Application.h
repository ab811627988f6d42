#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tilewick {

struct ApplicationEvents {
  // The application was started or started again: the first time ends launching, later
  // times are the user reopening the running client (a second launch).
  std::function<void()> onActivate;
  // Links handed to the application, by this launch or by a later one.
  std::function<void(const std::vector<std::string>& urls)> onOpenUrls;
  std::function<void()> onWillTerminate;
};

// The process-wide application object: one instance per user session, a second launch
// reaches the first one.
class Application {
 public:
  virtual ~Application() = default;
  virtual int run(int argc, char** argv, ApplicationEvents events) = 0;
  virtual void activate() = 0;
  virtual void quit() = 0;
};

}  // namespace tilewick
