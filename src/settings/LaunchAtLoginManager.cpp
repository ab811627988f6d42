#include "settings/LaunchAtLoginManager.h"

namespace tilewick {
namespace {

// Characters that force an Exec argument into double quotes.
bool isReserved(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '"': case '\'': case '\\': case '>':
    case '<': case '~': case '|': case '&': case ';': case '$': case '*': case '?': case '#':
    case '(': case ')': case '`':
      return true;
    default:
      return false;
  }
}

}  // namespace

LaunchAtLoginManager::LaunchAtLoginManager(FileSystem& files, Desktop& desktop)
    : files_(files), desktop_(desktop) {}

std::string LaunchAtLoginManager::autostartDirectory() const {
  return files_.userConfigDirectory() + "/autostart";
}

std::string LaunchAtLoginManager::entryPath() const {
  return autostartDirectory() + "/" + launchAgentLabel + ".desktop";
}

bool LaunchAtLoginManager::isEnabled() const { return files_.fileExists(entryPath()); }

std::string LaunchAtLoginManager::targetExecutablePath() const {
  const std::string installed = files_.installedExecutablePath();
  if (files_.isExecutableFile(installed)) return installed;
  return files_.runningExecutablePath().value_or(installed);
}

bool LaunchAtLoginManager::setEnabled(bool enabled) {
  if (!enabled) {
    if (files_.fileExists(entryPath())) files_.removeFile(entryPath());
    return true;
  }
  if (!files_.createDirectories(autostartDirectory())) return false;
  return files_.writeFileAtomically(entryPath(), autostartEntry(targetExecutablePath()));
}

std::string LaunchAtLoginManager::execArgument(const std::string& argument) {
  bool quote = argument.empty();
  for (char c : argument) quote = quote || isReserved(c);
  // First the Exec rules: inside quotes, ", `, $ and \ take a backslash; a literal % is %%.
  std::string exec;
  if (quote) exec += '"';
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
    exec += c;
    if (c == '%') exec += '%';
  }
  if (quote) exec += '"';
  // Then the key file's string escapes, which readers undo before they apply the Exec rules.
  std::string value;
  for (char c : exec) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

std::string LaunchAtLoginManager::autostartEntry(const std::string& executable) {
  // Started once at login, never restarted: no X-GNOME-AutoRestart or similar keep-alive.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tilewick\n"
         "Comment=Tilewick 像素园区客户端\n"
         "Exec=" + execArgument(executable) + "\n"
         "Icon=" + std::string(launchAgentLabel) + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

const std::vector<std::string>& LaunchAtLoginManager::accessibilitySettingsApplications() {
  static const std::vector<std::string> ids{
      // GNOME's accessibility panel (named "universal access" before GNOME 46), then Settings.
      "gnome-universal-access-panel.desktop",
      "gnome-accessibility-panel.desktop",
      "org.gnome.Settings.desktop",
      "gnome-control-center.desktop",
      // KDE Plasma's accessibility module, then System Settings.
      "kcm_access.desktop",
      "systemsettings.desktop",
      "org.kde.systemsettings.desktop",
      // Cinnamon, MATE and Xfce.
      "cinnamon-settings-universal-access.desktop",
      "cinnamon-settings.desktop",
      "mate-at-properties.desktop",
      "matecc.desktop",
      "xfce4-accessibility-settings.desktop",
      "xfce-settings-manager.desktop",
  };
  return ids;
}

void LaunchAtLoginManager::openAccessibilitySettings() {
  for (const std::string& id : accessibilitySettingsApplications()) {
    if (desktop_.launchApplication(id)) return;
  }
}

}  // namespace tilewick
