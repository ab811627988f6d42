/*
 * Captures what a page message could change into one value: the fake platform's settings, files
 * and clipboard, the newest web view, the window, and the page host's activity monitor. A test
 * takes one snapshot before a message and one after, then compares them with ==. Lists and
 * recorded calls are kept only as counts, so two snapshots are equal when nothing was added, even
 * though the entries themselves are not kept. The caller supplies the callback count; the snapshot
 * does not count callbacks itself.
 */
#pragma once

#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tilewick {

// Everything a page message could change, taken at one moment, so a test can show that a
// message changed nothing.
struct BridgeSnapshot {
  std::map<std::string, std::string> settings;
  std::map<std::string, std::string> files;
  std::optional<std::string> clipboard;
  std::size_t openedUrls = 0;
  std::size_t launchAttempts = 0;
  std::size_t loads = 0;
  std::size_t scripts = 0;
  std::size_t alerts = 0;
  std::size_t saveDialogs = 0;
  int maximizeToggles = 0;
  int windowDrags = 0;
  double readingGraceSec = 0;
  double afkThresholdSec = 0;
  bool monitorRunning = false;
  // Copied from the caller's argument, so it counts whatever callbacks the test chose to count.
  std::size_t callbacks = 0;

  static BridgeSnapshot take(FakePlatform& platform, CampusWebViewController& host,
                             const FakeWindow& window, std::size_t callbacks) {
    BridgeSnapshot snapshot;
    // Reads the most recently built web view, so a view must exist before take is called.
    const FakeWebView& view = *platform.webViews.back();
    snapshot.settings = platform.settings.values;
    snapshot.files = platform.filesFake.files;
    snapshot.clipboard = platform.desktopFake.clipboard;
    snapshot.openedUrls = platform.desktopFake.openedUrls.size();
    snapshot.launchAttempts = platform.desktopFake.launchAttempts.size();
    snapshot.loads = view.loads.size();
    snapshot.scripts = view.scripts.size();
    snapshot.alerts = platform.dialogsFake.shown.size();
    snapshot.saveDialogs = platform.dialogsFake.saveDialogs.size();
    snapshot.maximizeToggles = window.maximizeToggles;
    snapshot.windowDrags = view.windowDrags;
    snapshot.readingGraceSec = host.activityMonitor().readingGraceSec;
    snapshot.afkThresholdSec = host.activityMonitor().afkThresholdSec;
    snapshot.monitorRunning = host.activityMonitor().isRunning();
    snapshot.callbacks = callbacks;
    return snapshot;
  }

  // Equal only when every field matches, the two thresholds included.
  bool operator==(const BridgeSnapshot& other) const {
    // std::tie builds tuples of references, so tuple == compares the fields in order without
    // copying the maps.
    auto tie = [](const BridgeSnapshot& s) {
      return std::tie(s.settings, s.files, s.clipboard, s.openedUrls, s.launchAttempts, s.loads,
                      s.scripts, s.alerts, s.saveDialogs, s.maximizeToggles, s.windowDrags,
                      s.monitorRunning, s.callbacks);
    };
    // Thresholds compare as bit patterns would: NaN never appears, bounds keep them finite.
    return tie(*this) == tie(other) && readingGraceSec == other.readingGraceSec &&
           afkThresholdSec == other.afkThresholdSec;
  }
};

}  // namespace tilewick
