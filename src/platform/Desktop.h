#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// The application the desktop starts for addresses of one scheme ("zoommtg", "mailto").
struct LinkSchemeHandler {
  // The id of its desktop entry ("zoom.desktop").
  std::string id;
  // Its name as the desktop shows it.
  std::string displayName;
  // The media types its desktop entry says it opens ("inode/directory", "x-scheme-handler/…").
  std::vector<std::string> mediaTypes;
  bool operator==(const LinkSchemeHandler&) const = default;
};

// Services of the user's desktop outside the client's own window.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens an address with the user's default handler (the browser for web links).
  virtual void openInDefaultHandler(const std::string& url) = 0;
  // The application the desktop opens addresses of this scheme with; none when it has none.
  virtual std::optional<LinkSchemeHandler> linkSchemeHandler(const std::string& scheme) const = 0;
  // Replaces what the clipboard holds (on X11 the CLIPBOARD selection) with plain text.
  virtual void copyTextToClipboard(const std::string& text) = 0;
  // Starts the installed application that the desktop entry with this id describes
  // ("org.gnome.Settings.desktop"); false when none is installed or it did not start.
  virtual bool launchApplication(const std::string& desktopEntryId) = 0;
  // The user's languages as locale names, most preferred first ("de_DE.UTF-8", "de", "C").
  virtual std::vector<std::string> preferredLanguages() const = 0;
  // The value of a variable of the client's environment; none when it is not set.
  virtual std::optional<std::string> environmentVariable(const std::string& name) const = 0;
};

}  // namespace tilewick
