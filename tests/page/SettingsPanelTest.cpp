/*
 * Tests the settings panel reached through page messages or called directly. Preferences are
 * pushed to the page only after its first finished load, and only while the shown page is still
 * the campus. A patch applies its known keys in a fixed order and skips values of the wrong type.
 * It converts numbers and flags into each other, clamps opacity, and sanitises room and server. It
 * triggers one reload only when the room or server actually changes. Server texts that could never
 * load leave the saved server in place, while the rest of the patch still applies.
 */
#include "page/PageHostFixture.h"
#include "page/SettingsPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilewick {
namespace {

// The settings panel as the page reaches it: through its messages, or the host's panel itself.
using SettingsPanelTest = PageHostFixture;

// None of the request, direct push or patch before finishLoad pushes anything, and none is
// replayed afterwards. Only the request made after the load is answered.
TEST_F(SettingsPanelTest, PrefsArePushedOnlyAfterTheFirstFinishedLoad) {
  post({{"type", "requestNativePrefs"}});
  host.settingsPanel().pushNativePrefs();
  post({{"type", "updateNativePrefs"}, {"patch", JsonValue::object()}});
  EXPECT_EQ(prefsPushes(), 0u) << "nothing before the page is ready, and nothing queued";
  finishLoad();
  post({{"type", "requestNativePrefs"}});
  EXPECT_EQ(prefsPushes(), 1u);
}

TEST_F(SettingsPanelTest, PrefsObjectHoldsTheTenCurrentValues) {
  finishLoad();
  platform.presenceFake.trusted = true;
  // The room is read back sanitised: "Design Team" becomes "DesignTeam".
  config.setStartupMode("mini");
  config.setRoomID("Design Team");
  config.setMiniWindowOpacity(0.8);
  config.setLastMiniPinned(false);
  // launchAtLogin is read from the presence of this autostart entry, and accessibilityTrusted from
  // the presence fake.
  platform.filesFake.files["/home/user/.config/autostart/app.tilewick.Tilewick.desktop"] = "x";
  host.settingsPanel().pushNativePrefs();
  const JsonValue expected = {
      {"launchAtLogin", true},      {"startupMode", "mini"},
      {"lastMiniPinned", false},    {"miniOpacity", 0.8},
      {"activityMonitorEnabled", true}, {"roomID", "DesignTeam"},
      {"serverURL", kSaved},        {"defaultServerURL", kDefault},
      {"accessibilityTrusted", true}, {"appVersion", "9.1.2"},
  };
  EXPECT_EQ(lastPushedPrefs(), expected);
}

TEST_F(SettingsPanelTest, PatchAppliesKeysInTheFixedOrder) {
  finishLoad();
  const std::string entry = "/home/user/.config/autostart/app.tilewick.Tilewick.desktop";
  // The pin callback fires while key 3 is applied. It checks that the autostart entry and
  // startupMode are already set and that opacity is still at its prior 1.0.
  host.onAlwaysOnTopRequested = [&](bool pinned) {
    log.push_back(std::string("pin ") + (pinned ? "on" : "off"));
    // Keys 1 and 2 are applied already, 4 and later not yet.
    EXPECT_TRUE(platform.filesFake.files.count(entry));
    EXPECT_EQ(config.startupMode(), "full");
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 1.0);
  };
  host.onMiniOpacityChanged = [&] {
    log.push_back("opacity");
    // 0.3 is raised to the 0.65 floor before the opacity callback runs, while the monitor is still
    // enabled.
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 0.65);
    EXPECT_TRUE(config.activityMonitorEnabled()) << "not yet switched off";
  };
  host.activityMonitor().start();
  // Written in reverse order on purpose: the order of the keys in the patch does not matter.
  post({{"type", "updateNativePrefs"},
        {"patch", {{"serverURL", " https://new.example/ "}, {"roomID", "Lobby"},
                   {"activityMonitorEnabled", false}, {"miniOpacity", 0.3},
                   {"lastMiniPinned", false}, {"startupMode", "full"},
                   {"launchAtLogin", true}, {"unknownKey", 1}}}});
  // unknownKey changes nothing, and launchAtLogin and startupMode fire no callbacks, so the log
  // holds only the pin and the opacity in that order.
  EXPECT_EQ(log, (std::vector<std::string>{"pin off", "opacity"}));
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_FALSE(config.activityMonitorEnabled());
  EXPECT_EQ(config.roomID(), "Lobby");
  // The server is trimmed and its trailing slash dropped before saving.
  EXPECT_EQ(config.serverURL(), "https://new.example");
  // One reload for room and server together. The page that asked is on the old server, no
  // longer the campus: the outcome reaches the new campus once it has loaded.
  EXPECT_EQ(view->history.back(), "load https://new.example?room=Lobby");
  EXPECT_EQ(view->loads.size(), 1u);
  // No push occurs, because the page that asked is no longer on the campus.
  EXPECT_EQ(prefsPushes(), 0u);
  // Simulates the new load arriving, so the shown page is the campus again.
  view->document = view->loads.back();
  finishLoad();
  host.settingsPanel().pushNativePrefs();
  EXPECT_EQ(lastPushedPrefs()["roomID"], "Lobby") << "the push shows the outcome";
}

TEST_F(SettingsPanelTest, PatchSkipsValuesOfTheWrongType) {
  finishLoad();
  const BridgeSnapshot before = snapshot();
  post({{"type", "updateNativePrefs"},
        {"patch", {{"launchAtLogin", "yes"}, {"startupMode", 1}, {"lastMiniPinned", "0"},
                   {"miniOpacity", "0.7"}, {"activityMonitorEnabled", nullptr},
                   {"roomID", 7}, {"serverURL", false}}}});
  BridgeSnapshot after = snapshot();
  EXPECT_EQ(prefsPushes(), 1u) << "the preferences are pushed all the same";
  // Only scripts may differ, because the push still happens. Every other part of the snapshot must
  // match.
  after.scripts = before.scripts;
  EXPECT_EQ(after, before);
  EXPECT_EQ(lastPushedPrefs()["launchAtLogin"], false);
}

// Numbers and booleans reach the client as one kind of value: in a patch a number stands for a
// flag (0 is off, any other on) and a flag for a number (0 or 1); a NaN stands for no flag.
TEST_F(SettingsPanelTest, PatchTakesNumbersForFlagsAndFlagsForNumbers) {
  finishLoad();
  const std::string entry = "/home/user/.config/autostart/app.tilewick.Tilewick.desktop";
  host.activityMonitor().start();
  post({{"type", "updateNativePrefs"},
        {"patch", {{"launchAtLogin", 1}, {"lastMiniPinned", 0}, {"miniOpacity", false},
                   {"activityMonitorEnabled", 0.0}}}});
  EXPECT_EQ(log, (std::vector<std::string>{"pin off", "opacity"}));
  EXPECT_TRUE(platform.filesFake.files.count(entry));
  EXPECT_FALSE(config.lastMiniPinned());
  EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 0.65) << "false is 0, raised to the lowest opacity";
  EXPECT_FALSE(config.activityMonitorEnabled());
  EXPECT_FALSE(host.activityMonitor().isRunning());

  log.clear();
  post({{"type", "updateNativePrefs"},
        {"patch", {{"lastMiniPinned", kNaN}, {"launchAtLogin", -0.0}, {"miniOpacity", true}}}});
  EXPECT_EQ(log, std::vector<std::string>{"opacity"}) << "a NaN pin is skipped";
  EXPECT_FALSE(config.lastMiniPinned());
  EXPECT_FALSE(platform.filesFake.files.count(entry));
  EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 1.0) << "true is 1";
  EXPECT_EQ(lastPushedPrefs()["miniOpacity"], 1.0);
}

TEST_F(SettingsPanelTest, OpacityIsClampedAndReportedOnce) {
  finishLoad();
  // The floor is 0.65 and the ceiling 1.0. NaN goes to the floor, and 0.8 is kept.
  const std::pair<double, double> cases[] = {{0.3, 0.65}, {2, 1.0}, {kNaN, 0.65}, {0.8, 0.8}};
  for (const auto& [value, expected] : cases) {
    log.clear();
    host.settingsPanel().applyNativePrefsPatch({{"miniOpacity", value}});
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), expected) << value;
    // Each patch reports opacity exactly once, whether or not the value was clamped.
    EXPECT_EQ(log, std::vector<std::string>{"opacity"});
    EXPECT_EQ(lastPushedPrefs()["miniOpacity"], expected);
  }
}

TEST_F(SettingsPanelTest, ReloadsOnlyWhenRoomOrServerReallyChanged) {
  finishLoad();
  config.setRoomID("Lobby");
  struct Case {
    const char* name;
    JsonValue patch;
    std::size_t expectedLoads;
    // The page shown when the patch came is still the campus, and hears the outcome.
    bool pageStillCampus;
  };
  const Case cases[] = {
      {"empty patch", JsonValue::object(), 0, true},
      {"room that sanitises to the saved one", {{"roomID", "Lob by!"}}, 0, true},
      {"server with blanks and a slash", {{"serverURL", "  http://127.0.0.1:8123/\n"}}, 0, true},
      {"launch at login only", {{"launchAtLogin", true}}, 0, true},
      {"another room", {{"roomID", "Other"}}, 1, true},
      {"room and server", {{"roomID", "Third"}, {"serverURL", "https://b.example"}}, 1, false},
      {"empty server: back to the default", {{"serverURL", ""}}, 1, false},
      {"empty server again", {{"serverURL", "   "}}, 0, true},
  };
  for (const Case& c : cases) {
    const std::size_t loadsBefore = view->loads.size();
    const std::size_t pushesBefore = prefsPushes();
    host.settingsPanel().applyNativePrefsPatch(c.patch);
    EXPECT_EQ(view->loads.size() - loadsBefore, c.expectedLoads) << c.name;
    EXPECT_EQ(prefsPushes() - pushesBefore, c.pageStillCampus ? 1u : 0u) << c.name;
    // Treats the last load as finished, so the next case starts on the current campus.
    view->document = view->loads.empty() ? std::string(kCampusDocument) : view->loads.back();
  }
  EXPECT_FALSE(platform.settings.read(AppConfig::serverKey).has_value());
  // The room "Third" from the earlier case remains through the switch to the default server.
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "?room=Third");
  EXPECT_EQ(lastPushedPrefs()["launchAtLogin"], true);
}

TEST_F(SettingsPanelTest, MonitorFollowsTheActivitySetting) {
  // No load has finished, yet the monitor still follows the setting.
  host.settingsPanel().applyNativePrefsPatch({{"activityMonitorEnabled", true}});
  EXPECT_TRUE(host.activityMonitor().isRunning());
  host.settingsPanel().applyNativePrefsPatch({{"activityMonitorEnabled", false}});
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_FALSE(config.activityMonitorEnabled());
}

TEST_F(SettingsPanelTest, ServerTextsThatCouldNeverLoadLeaveTheSavedServer) {
  finishLoad();
  const std::string longButValid = "https://a.example/" + std::string(2048 - 18, 'x');
  struct Case {
    const char* name;
    std::string server;
    bool saved;
  };
  const Case cases[] = {
      {"ten megabytes", "https://b.example/" + std::string(10 * 1024 * 1024, 'x'), false},
      {"one byte over", longButValid + "x", false},
      {"no scheme", "campus.example", false},
      {"another scheme", "javascript:alert(1)", false},
      {"file", "file:///etc/passwd", false},
      {"not a URL", "https://a b.example", false},
      {"no host", "https://", false},
      {"just at the limit", longButValid, true},
      {"plain http", "http://10.0.0.2:8080", true},
  };
  for (const Case& c : cases) {
    // Each case restores the saved server, so "saved" means this case's server was accepted.
    config.setServerURL(kSaved);
    const std::size_t loads = view->loads.size();
    host.settingsPanel().applyNativePrefsPatch({{"serverURL", c.server}, {"roomID", "Lobby"}});
    EXPECT_EQ(config.serverURL() != kSaved, c.saved) << c.name;
    EXPECT_EQ(config.roomID(), "Lobby") << c.name << ": the rest of the patch applies";
    // Resetting the room makes the next case's "Lobby" a real change, so each case reloads at most
    // once.
    config.setRoomID("main");
    EXPECT_LE(view->loads.size() - loads, 1u);
  }
  // A stored text that long (from an older version, or a hand edit) reads as the default.
  platform.settings.write(AppConfig::serverKey, "https://c.example/" + std::string(4096, 'y'));
  EXPECT_EQ(config.serverURL(), kDefault);
}

TEST_F(SettingsPanelTest, OnlyThePatchsOwnListedKeysAreRead) {
  finishLoad();
  const BridgeSnapshot before = snapshot();
  // Only top-level keys of the patch are read. Nested objects under these names are never looked
  // into.
  const JsonValue patch = JsonValue::parse(
      R"({"__proto__": {"roomID": "Evil", "serverURL": "https://evil.example", "launchAtLogin": true},
          "constructor": {"prototype": {"roomID": "Evil"}}})");
  post({{"type", "updateNativePrefs"}, {"patch", patch}});
  EXPECT_EQ(config.roomID(), "main");
  EXPECT_EQ(config.serverURL(), kSaved);
  // No launch attempt and no settings change may result.
  EXPECT_EQ(platform.desktopFake.launchAttempts.size(), before.launchAttempts);
  EXPECT_EQ(platform.settings.values, before.settings);
}

}  // namespace
}  // namespace tilewick
