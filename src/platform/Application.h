#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tilewick {

struct ApplicationEvents {
  // This process became the one instance of the client, before any activation, link or
  // action reaches it. Actions that other programs may ask for (a launcher's menu) must exist
  // from now on.
  std::function<void()> onStartup;
  // The application was started or started again: the first time ends launching, later
  // times are the user reopening the running client (a second launch).
  std::function<void()> onActivate;
  // Links handed to the application, by this launch or by a later one.
  std::function<void(const std::vector<std::string>& urls)> onOpenUrls;
  // The system or the desktop asked the client to end (a termination signal, the desktop's
  // own Quit of the application); without a handler the application quits by itself.
  std::function<void()> onQuitRequested;
  std::function<void()> onWillTerminate;
};

// What the command line offers besides the optional link: `--help` shows the usage line with
// the parameter text and the summary, `--version` prints the version text and exits.
struct CommandLineDescription {
  std::string parameterText;
  std::string summary;
  std::string versionText;
  std::string versionOptionHelp;
};

// The process-wide application object: one instance per user session, a second launch
// reaches the first one.
class Application {
 public:
  virtual ~Application() = default;
  // Called once, before run.
  virtual void describeCommandLine(const CommandLineDescription& commandLine) = 0;
  // Returns the process's exit status: non-zero when the command line is not understood.
  virtual int run(int argc, char** argv, ApplicationEvents events) = 0;
  virtual void activate() = 0;
  virtual void quit() = 0;
};

}  // namespace tilewick
