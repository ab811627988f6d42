/*
 * Checks LaunchAtLoginManager, which turns start at login on by writing a desktop entry into the
 * user's autostart folder and off by removing it. The manager works through a FakeFileSystem for
 * folders, files and executables and a FakeDesktop for launching applications. The entry's Exec
 * line names the running executable, or an executable installed copy, quoted by execArgument.
 */
#include "fake/FakePlatform.h"
#include "settings/LaunchAtLoginManager.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

// The entry's file name matches the Icon line the entry writes.
constexpr const char* kEntry = "/home/user/.config/autostart/app.tilewick.Tilewick.desktop";

class LaunchAtLoginManagerTest : public ::testing::Test {
 protected:
  FakeFileSystem files;
  FakeDesktop desktop;
  LaunchAtLoginManager manager{files, desktop};
};

TEST_F(LaunchAtLoginManagerTest, TurningOnWritesTheAutostartEntry) {
  EXPECT_FALSE(manager.isEnabled());
  // The first call also creates the missing autostart folder.
  EXPECT_TRUE(manager.setEnabled(true));
  EXPECT_TRUE(files.folders.count("/home/user/.config/autostart")) << "folder created";
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_EQ(files.files[kEntry],
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tilewick\n"
            "Comment=Tilewick 像素园区客户端\n"
            "Exec=/home/user/build/tilewick\n"
            "Icon=app.tilewick.Tilewick\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(files.files[kEntry].find("AutoRestart"), std::string::npos) << "no keep-alive";

  // Turning on again rewrites the one entry, now naming the installed copy.
  files.executables.insert("/usr/local/bin/tilewick");
  // The same path is overwritten, so there is still one file, and its Exec now names the installed
  // copy because it is executable.
  EXPECT_TRUE(manager.setEnabled(true));
  EXPECT_EQ(files.files.size(), 1u);
  EXPECT_NE(files.files[kEntry].find("Exec=/usr/local/bin/tilewick\n"), std::string::npos);

  EXPECT_TRUE(manager.setEnabled(false));
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_TRUE(manager.setEnabled(false)) << "off when already off";
}

TEST_F(LaunchAtLoginManagerTest, TargetPrefersAnExecutableInstalledCopy) {
  // With no installed copy, the running executable is the target.
  EXPECT_EQ(manager.targetExecutablePath(), "/home/user/build/tilewick");
  // A file at the installed path that is not executable is ignored.
  files.files["/usr/local/bin/tilewick"] = "not executable";
  EXPECT_EQ(manager.targetExecutablePath(), "/home/user/build/tilewick");
  files.executables.insert("/usr/local/bin/tilewick");
  EXPECT_EQ(manager.targetExecutablePath(), "/usr/local/bin/tilewick");
  files.executables.clear();
  // With the running path unknown, the installed path is named even though nothing there is
  // executable.
  files.runningExecutable.reset();
  EXPECT_EQ(manager.targetExecutablePath(), "/usr/local/bin/tilewick")
      << "the installed path when the running one is unknown";
}

TEST_F(LaunchAtLoginManagerTest, FailuresLeaveTheStateAsItWas) {
  // A read-only parent means the autostart folder cannot be made, so setEnabled fails before any
  // write.
  files.readOnlyFolders.insert("/home/user/.config");
  EXPECT_FALSE(manager.setEnabled(true));
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_EQ(files.writeCount, 0) << "nothing written when the folder cannot be made";

  files.readOnlyFolders.clear();
  ASSERT_TRUE(manager.setEnabled(true));
  const std::string earlier = files.files[kEntry];
  // The folder now exists but cannot be written, so the rewrite with a new Exec path fails and the
  // earlier text stays.
  files.readOnlyFolders.insert("/home/user/.config/autostart");
  files.runningExecutable = "/elsewhere/tilewick";
  EXPECT_FALSE(manager.setEnabled(true));
  EXPECT_EQ(files.files[kEntry], earlier) << "an earlier entry stays as it was";
  EXPECT_TRUE(manager.setEnabled(false)) << "a failed removal still reports true";
  EXPECT_TRUE(manager.isEnabled()) << "and the state stays on";
}

TEST(LaunchAtLoginExecTest, ArgumentsAreQuotedAndEscaped) {
  // The argument is wrapped in double quotes when it holds a space, a quote, a backslash, '$',
  // '`', an apostrophe or a newline, or when it is empty. '%' is doubled whether quoted or not.
  // Inside quotes, '"', '\\', '$' and '`' get a backslash, and then every backslash is doubled
  // again for the desktop entry's string escape. So one '"' becomes two backslashes and a quote,
  // one backslash becomes four, and a newline becomes backslash n.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/tilewick", "/usr/bin/tilewick"},
      {"/opt/My Apps/tilewick", "\"/opt/My Apps/tilewick\""},
      {"/opt/100%/tilewick", "/opt/100%%/tilewick"},
      {"/opt/a\"b/tilewick", "\"/opt/a\\\\\"b/tilewick\""},
      {"/opt/a\\b/tilewick", "\"/opt/a\\\\\\\\b/tilewick\""},
      {"/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
      {"/opt/it's/tilewick", "\"/opt/it's/tilewick\""},
      {"/opt/line\nbreak", "\"/opt/line\\nbreak\""},
      {"/opt/50% off/x", "\"/opt/50%% off/x\""},
      {"", "\"\""},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(LaunchAtLoginManager::execArgument(path), expected) << path;
  }
}

TEST_F(LaunchAtLoginManagerTest, AccessibilityOpensTheFirstInstalledSettings) {
  // With nothing installed, every entry of the list is attempted in its order.
  manager.openAccessibilitySettings();
  EXPECT_EQ(desktop.launchAttempts, LaunchAtLoginManager::accessibilitySettingsApplications())
      << "tries each, and nothing happens when none is installed";
  desktop.launchAttempts.clear();
  // With both installed, the attempts end at kcm_access.desktop: attempts stop at the first
  // installed entry the list reaches.
  desktop.installedApplications = {"xfce-settings-manager.desktop", "kcm_access.desktop"};
  manager.openAccessibilitySettings();
  EXPECT_EQ(desktop.launchAttempts.back(), "kcm_access.desktop");
}

}  // namespace
}  // namespace tilewick
