#pragma once

#include "platform/Desktop.h"
#include "platform/FileSystem.h"

#include <string>
#include <vector>

namespace tilewick {

// Launch at login as an XDG autostart entry: on exactly when
// $XDG_CONFIG_HOME/autostart/<launchAgentLabel>.desktop exists. Also opens the desktop's
// settings where the user grants what the keystroke counter needs.
class LaunchAtLoginManager {
 public:
  LaunchAtLoginManager(FileSystem& files, Desktop& desktop);

  // Turning on writes the entry whole (refreshing the program it starts); false when the
  // folder or the file could not be written, and then nothing changed. Turning off removes the
  // entry and always reports true.
  bool setEnabled(bool enabled);
  bool isEnabled() const;

  std::string autostartDirectory() const;
  // The autostart entry's path.
  std::string entryPath() const;
  // The program the entry starts: an installed copy when there is one, else this one.
  std::string targetExecutablePath() const;

  // Opens the first of the desktops' settings applications that is installed; nothing when
  // none is.
  void openAccessibilitySettings();

  // The entry's text for a program path.
  static std::string autostartEntry(const std::string& executable);
  // One argument of an Exec line, quoted and escaped as the Desktop Entry rules require, and
  // escaped again as the value of a key-file string.
  static std::string execArgument(const std::string& argument);
  // Desktop entry ids of accessibility and settings applications, most specific first.
  static const std::vector<std::string>& accessibilitySettingsApplications();

  static constexpr const char* launchAgentLabel = "app.tilewick.Tilewick";

 private:
  FileSystem& files_;
  Desktop& desktop_;
};

}  // namespace tilewick
