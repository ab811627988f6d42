/*
 * Test fixture that builds the page host's web view, pointed at a saved local server, and attaches
 * it to a fake window. Each page callback appends a short entry to one shared log, so tests can
 * check which callbacks fired and in what order. Messages from the page arrive through post(),
 * with the campus document as their default sender. The helpers read back what the host pushed to
 * the page as preferences calls.
 */
#pragma once

#include "fake/FakePlatform.h"
#include "page/BridgeSnapshot.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tilewick {

// The page host in a window, showing the campus of the saved server, its callbacks recorded in
// one log: for what the page's messages do.
class PageHostFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDefault = "https://campus.example.test";
  static constexpr const char* kFallback = "https://campus-fallback.example.dev";
  // kSaved and kCampusOrigin are the same text: the saved server is the campus, and
  // kCampusDocument is a page under it.
  static constexpr const char* kSaved = "http://127.0.0.1:8123";
  static constexpr const char* kCampusDocument = "http://127.0.0.1:8123/?room=main";
  static constexpr const char* kCampusOrigin = "http://127.0.0.1:8123";
  // Page numbers that cannot be converted arrive as NaN; tests use this to check that such values
  // are skipped or clamped.
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  // The saved server is written before buildWebView, and the callbacks are installed before the
  // host can raise them. The document is set before attachToWindow, so the attach step already
  // sees the campus page.
  void SetUp() override {
    config.setServerURL(kSaved);
    host.onMiniModeRequested = [this](bool enabled, bool pinned) {
      // Entries look like "mini on pinned" or "mini off": the pinned suffix appears only when
      // pinned is true.
      log.push_back(std::string("mini ") + (enabled ? "on" : "off") + (pinned ? " pinned" : ""));
    };
    host.onAlwaysOnTopRequested = [this](bool pinned) {
      log.push_back(std::string("pin ") + (pinned ? "on" : "off"));
    };
    host.onResetMiniRequested = [this] { log.push_back("reset"); };
    host.onMiniOpacityChanged = [this] { log.push_back("opacity"); };
    host.buildWebView();
    // The host's newly built view is the last one the fake platform created.
    view = platform.webViews.back();
    view->document = std::string(kCampusDocument);
    host.attachToWindow(window);
  }

  void finishLoad() { view->events.onLoadFinished(); }
  // Both the frame document and the top document are the same string, so a message posted here
  // comes from a top-level page at that address.
  void post(JsonValue body, const std::string& document = kCampusDocument,
            const std::string& handler = "nativeApp") {
    view->events.onScriptMessage(ScriptMessage{handler, std::move(body), document, document});
  }
  // log.size() is stored in the snapshot, so comparing two snapshots also shows whether any
  // callback fired in between.
  BridgeSnapshot snapshot() { return BridgeSnapshot::take(platform, host, window, log.size()); }
  // The preferences object of the last page call, or null when the last call was another one.
  JsonValue lastPushedPrefs() const {
    const std::string prefix = "window.__onNativePrefs?.(";
    // rfind(prefix, 0) is a starts-with test, so only the most recent script counts, and only if
    // it is a preferences call.
    if (view->scripts.empty() || view->scripts.back().rfind(prefix, 0) != 0) return nullptr;
    const std::string& call = view->scripts.back();
    EXPECT_EQ(call.substr(call.size() - 2), ");");
    // The JSON argument lies between the prefix and the closing ");". For example,
    // "window.__onNativePrefs?.({...});" yields "{...}".
    return JsonValue::parse(call.substr(prefix.size(), call.size() - prefix.size() - 2));
  }
  std::size_t prefsPushes() const {
    std::size_t count = 0;
    // The shorter prefix counts every script that starts with the preferences function name,
    // whatever follows it.
    for (const auto& script : view->scripts) count += script.rfind("window.__onNativePrefs", 0) == 0;
    return count;
  }

  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}, "9.1.2"};
  CampusWebViewController host{platform, config};
  FakeWindow window;
  FakeWebView* view = nullptr;
  std::vector<std::string> log;
};

}  // namespace tilewick
