/*
 * Builds an AppDelegate over a FakePlatform, with a configuration on the fake's settings. It gives
 * short ways to launch it, reach the first window, web view and menu bar, and count activations
 * and the scripts run in the page.
 */
#pragma once

#include "app/AppMain.h"
#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace tilewick {

// The application delegate over the in-memory port, before launching; launch() finishes it.
class AppShellFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDefaultServer = "https://campus.example.test";

  FakePlatform platform;
  AppConfig config{platform.settings, {kDefaultServer, ""}};
  AppDelegate delegate{platform, config};
  ApplicationEvents events = delegate.applicationEvents();

  void launch() { events.onActivate(); }
  MenuActions& actions() { return delegate.menuActions(); }
  FakeWindow& window() { return *platform.windows.at(0); }
  FakeWebView& page() { return *platform.webViews.at(0); }
  FakeMenuBar& menu() { return platform.menuBarFake; }
  int activations() const { return platform.applicationFake.activateCount; }

  // Counts the scripts run in the first web view that contain needle. It returns 0 while no web
  // view exists, so it can be called before launch.
  std::size_t scriptsContaining(const std::string& needle) {
    if (platform.webViews.empty()) return 0;
    const auto& scripts = page().scripts;
    return static_cast<std::size_t>(
        std::count_if(scripts.begin(), scripts.end(), [&](const std::string& script) {
          return script.find(needle) != std::string::npos;
        }));
  }
  // Counts scripts containing exactly document.getElementById('id'); with the id in single quotes,
  // so any other quoting or spacing is not counted.
  std::size_t clicksOn(const std::string& id) {
    return scriptsContaining("document.getElementById('" + id + "');");
  }
};

}  // namespace tilewick
