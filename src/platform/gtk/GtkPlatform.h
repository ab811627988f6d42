/*
 * Gathers the Linux implementations of every platform service into one object. The service
 * accessors return references to members that live as long as the platform, while createWindow,
 * createWebView and createStatusItem hand each caller a new object it owns. The shared
 * GtkApplication comes from application_, which the dialogs, menu bar, editing target and windows
 * all use.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/gtk/system/GdkDisplays.h"
#include "platform/gtk/system/GdkWindowSystems.h"
#include "platform/gtk/shell/GtkApplicationPort.h"
#include "platform/gtk/shell/GtkDesktop.h"
#include "platform/gtk/shell/FreedesktopNotifications.h"
#include "platform/gtk/shell/GtkDialogs.h"
#include "platform/gtk/shell/GtkEditingTarget.h"
#include "platform/gtk/system/GtkGraphicsStack.h"
#include "platform/gtk/shell/GtkMenuBarPort.h"
#include "platform/gtk/presence/GtkPresenceProbes.h"
#include "platform/gtk/system/GioFileSystem.h"
#include "platform/gtk/system/GtkScheduler.h"
#include "platform/gtk/presence/GtkScreenState.h"
#include "platform/gtk/system/KeyFileSettingsStore.h"

namespace tilewick {

// The Linux port: GTK 3 and WebKitGTK on the desktop's session.
class GtkPlatform : public Platform {
 public:
  GtkPlatform();
  Application& application() override { return application_; }
  Scheduler& scheduler() override { return scheduler_; }
  SettingsStore& settingsStore() override { return settings_; }
  Displays& displays() override { return displays_; }
  Desktop& desktop() override { return desktop_; }
  PresenceProbes& presenceProbes() override { return presenceProbes_; }
  ScreenState& screenState() override { return screenState_; }
  GraphicsStack& graphicsStack() override { return graphicsStack_; }
  WindowSystems& windowSystems() override { return windowSystems_; }
  std::unique_ptr<Window> createWindow() override;
  std::unique_ptr<WebView> createWebView(const WebViewConfiguration& configuration) override;
  Dialogs& dialogs() override { return dialogs_; }
  MenuBar& menuBar() override { return menuBar_; }
  EditingTarget& editingTarget() override { return editingTarget_; }
  std::unique_ptr<StatusItem> createStatusItem() override;
  FileSystem& fileSystem() override { return files_; }
  DesktopNotifications& notifications() override { return notifications_; }

  // Used both as the GtkApplication's id and as the status item's indicator id.
  static constexpr const char* kApplicationId = "app.tilewick.Tilewick";

 private:
  // Must stay declared before dialogs_, menuBar_ and editingTarget_, whose initializers read its
  // GtkApplication; members are built in this order.
  GtkApplicationPort application_;
  GtkScheduler scheduler_;
  KeyFileSettingsStore settings_;
  GdkDisplays displays_;
  GtkDesktop desktop_;
  GtkPresenceProbes presenceProbes_;
  GtkScreenState screenState_;
  GtkGraphicsStack graphicsStack_;
  GdkWindowSystems windowSystems_;
  GtkDialogs dialogs_;
  GtkMenuBarPort menuBar_;
  GtkEditingTarget editingTarget_;
  GioFileSystem files_;
  // Declared last, so it is the first member destroyed.
  FreedesktopNotifications notifications_;
};

}  // namespace tilewick
