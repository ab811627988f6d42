#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

#include <map>
#include <optional>
#include <string>

namespace tilewick {

// The names of installed applications from their desktop entries, found by application id
// (the entry's file name) or by the window class the entry declares (StartupWMClass).
// Answers are kept until the set of installed entries changes.
class DesktopEntryNames {
 public:
  DesktopEntryNames();
  ~DesktopEntryNames();
  DesktopEntryNames(const DesktopEntryNames&) = delete;
  DesktopEntryNames& operator=(const DesktopEntryNames&) = delete;

  std::optional<std::string> nameFor(const std::string& identifier);

 private:
  static void handleChanged(GAppInfoMonitor*, gpointer self);
  std::optional<std::string> lookUp(const std::string& identifier);
  void indexWindowClasses();

  GObjectRef<GAppInfoMonitor> monitor_;
  SignalConnection changed_;
  std::map<std::string, std::optional<std::string>> cache_;
  std::optional<std::map<std::string, std::string>> byWindowClass_;
};

}  // namespace tilewick
