/*
 * Desktop services for the GTK shell: links, link scheme handlers, clipboard, application launch,
 * languages and environment, each call going straight to GIO or GTK without state.
 */
#pragma once

#include "platform/Desktop.h"

namespace tilewick {

class GtkDesktop : public Desktop {
 public:
  void openInDefaultHandler(const std::string& url) override;
  std::optional<LinkSchemeHandler> linkSchemeHandler(const std::string& scheme) const override;
  void copyTextToClipboard(const std::string& text) override;
  bool launchApplication(const std::string& desktopEntryId) override;
  std::vector<std::string> preferredLanguages() const override;
  std::optional<std::string> environmentVariable(const std::string& name) const override;
};

}  // namespace tilewick
