#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/system/GioFileSystem.h"
#include "settings/LaunchAtLoginManager.h"

#include <gio/gdesktopappinfo.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace tilewick {
namespace {

class NoDesktop : public Desktop {
 public:
  void openInDefaultHandler(const std::string&) override {}
  std::optional<LinkSchemeHandler> linkSchemeHandler(const std::string&) const override {
    return std::nullopt;
  }
  void copyTextToClipboard(const std::string&) override {}
  bool launchApplication(const std::string&) override { return false; }
  std::vector<std::string> preferredLanguages() const override { return {}; }
  std::optional<std::string> environmentVariable(const std::string&) const override {
    return std::nullopt;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The autostart entry on real files in a temporary XDG configuration folder, read back by
// GLib the way a desktop session's autostart reads it.
class LaunchAtLoginEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GCharPtr folder(g_dir_make_tmp("tilewick-autostart-XXXXXX", nullptr));
    ASSERT_TRUE(folder);
    root_ = folder.get();
    const char* previous = g_getenv("XDG_CONFIG_HOME");
    if (previous) previousConfig_ = previous;
    g_setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), TRUE);
  }
  void TearDown() override {
    if (previousConfig_) {
      g_setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), TRUE);
    } else {
      g_unsetenv("XDG_CONFIG_HOME");
    }
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string root_;
  std::optional<std::string> previousConfig_;
  NoDesktop desktop_;
};

TEST_F(LaunchAtLoginEntryTest, TheSessionStartsTheProgramEvenAtAnAwkwardPath) {
  // The characters the Exec rules quote or escape, in the folder of the installed program. A
  // literal "%" is left out: the rules write it "%%", but GLib looks the program up before it
  // turns "%%" back into "%" (the unit tests check that escape).
  const std::string folder = root_ + "/we ird \"q\" $HOME back\\slash `tick` 'single' #;&";
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  const std::string program = folder + "/tilewick";
  const std::string marker = root_ + "/started";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\necho started > '" << marker << "'\n";
  }
  ASSERT_EQ(g_chmod(program.c_str(), 0700), 0);

  GioFileSystem files(program);
  LaunchAtLoginManager manager(files, desktop_);
  EXPECT_FALSE(manager.isEnabled());
  ASSERT_TRUE(manager.setEnabled(true));
  const std::string entry = root_ + "/config/autostart/app.tilewick.Tilewick.desktop";
  EXPECT_EQ(manager.entryPath(), entry);
  EXPECT_TRUE(manager.isEnabled());

  auto application = GObjectRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(entry.c_str()));
  ASSERT_TRUE(application) << readFile(entry);
  EXPECT_TRUE(g_desktop_app_info_get_boolean(application.get(), "X-GNOME-Autostart-enabled"));
  EXPECT_FALSE(g_desktop_app_info_has_key(application.get(), "X-GNOME-AutoRestart"));
  GError* rawError = nullptr;
  ASSERT_TRUE(g_app_info_launch(G_APP_INFO(application.get()), nullptr, nullptr, &rawError))
      << (rawError ? rawError->message : "") << "\n" << readFile(entry);
  GErrorPtr error(rawError);
  for (int i = 0; i < 100 && !g_file_test(marker.c_str(), G_FILE_TEST_EXISTS); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(readFile(marker), "started\n") << readFile(entry);

  EXPECT_TRUE(manager.setEnabled(false));
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_FALSE(g_file_test(entry.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(LaunchAtLoginEntryTest, AnUnwritableAutostartFolderLeavesTheStateOff) {
  // A file where the folder should be: no permission bits stop the superuser, this does.
  ASSERT_EQ(g_mkdir_with_parents((root_ + "/config").c_str(), 0700), 0);
  std::ofstream(root_ + "/config/autostart") << "in the way";
  GioFileSystem files(root_ + "/missing/tilewick");
  LaunchAtLoginManager manager(files, desktop_);
  EXPECT_FALSE(manager.setEnabled(true));
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_EQ(manager.targetExecutablePath(), files.runningExecutablePath().value_or(""))
      << "no installed copy: the running program";
}

}  // namespace
}  // namespace tilewick
