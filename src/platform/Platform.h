#pragma once

#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/DesktopNotifications.h"
#include "platform/Dialogs.h"
#include "platform/Displays.h"
#include "platform/FileSystem.h"
#include "platform/GraphicsStack.h"
#include "platform/EditingTarget.h"
#include "platform/MenuBar.h"
#include "platform/PresenceProbes.h"
#include "platform/Scheduler.h"
#include "platform/ScreenState.h"
#include "platform/SettingsStore.h"
#include "platform/StatusItem.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "platform/WindowSystems.h"

#include <memory>

namespace tilewick {

// Everything the core asks of the desktop it runs on. main() builds the real one; tests
// build an in-memory one.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual Application& application() = 0;
  virtual Scheduler& scheduler() = 0;
  virtual SettingsStore& settingsStore() = 0;
  virtual Displays& displays() = 0;
  virtual Desktop& desktop() = 0;
  virtual PresenceProbes& presenceProbes() = 0;
  virtual ScreenState& screenState() = 0;
  virtual GraphicsStack& graphicsStack() = 0;
  virtual WindowSystems& windowSystems() = 0;
  virtual std::unique_ptr<Window> createWindow() = 0;
  virtual std::unique_ptr<WebView> createWebView(const WebViewConfiguration& configuration) = 0;
  virtual MenuBar& menuBar() = 0;
  virtual EditingTarget& editingTarget() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual FileSystem& fileSystem() = 0;
  // A new item in the desktop's status area; it goes away with the returned object.
  virtual std::unique_ptr<StatusItem> createStatusItem() = 0;
  virtual DesktopNotifications& notifications() = 0;
};

}  // namespace tilewick
