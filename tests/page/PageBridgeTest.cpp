/*
 * Drives CampusWebViewController through a fake platform and web view to check the bridge between
 * the campus page and the desktop client. Messages reach the host as script messages on the
 * "nativeApp" handler. The host first checks that the sending document is on a campus host, then
 * dispatches on the "type" field to window callbacks, the clipboard, the preferences in AppConfig,
 * the activity monitor, image saving or a reload. Preferences go back to the page as a script
 * call, only after a finished load and only while the shown page is still the campus.
 * BridgeSnapshot compares the observable state before and after; script dialogs are checked for
 * the title and buttons they show for each asking origin.
 */
#include "fake/FakePlatform.h"
#include "page/BridgeSnapshot.h"
#include "page/CampusWebViewController.h"
#include "page/DataUrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tilewick {
namespace {

// These are the two servers built into AppConfig; the first is the default that an empty server
// setting falls back to.
constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev";
// This is saved as the server in SetUp, so the campus starts here, with its document carrying the
// room "main".
constexpr const char* kSaved = "http://127.0.0.1:8123";
constexpr const char* kCampusDocument = "http://127.0.0.1:8123/?room=main";
constexpr const char* kCampusOrigin = "http://127.0.0.1:8123";
// NaN is used to test how thresholds and opacity are clamped.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A document's announcement of its dialog, as the client's own script in it makes it.
std::optional<AskingDocument> asking(const std::string& origin, bool topFrame = true) {
  // The sender counts as the top frame unless told otherwise; the last field is false in every
  // announcement made here.
  return AskingDocument{origin, topFrame, "document of " + origin, false};
}

// The page host in a window, its callbacks recorded in one log.
class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is stored before the view is loaded, so the saved server rather than the default
    // is the campus from the start.
    config.setServerURL(kSaved);
    // Each callback turns its arguments into one log line. For example, enabled true with pinned
    // false gives "mini on", and false with true gives "mini off pinned".
    host.onMiniModeRequested = [this](bool enabled, bool pinned) {
      log.push_back(std::string("mini ") + (enabled ? "on" : "off") + (pinned ? " pinned" : ""));
    };
    host.onAlwaysOnTopRequested = [this](bool pinned) {
      log.push_back(std::string("pin ") + (pinned ? "on" : "off"));
    };
    host.onResetMiniRequested = [this] { log.push_back("reset"); };
    host.onMiniOpacityChanged = [this] { log.push_back("opacity"); };
    host.loadView();
    // loadView created a fake web view, and it is the last one in the platform's list.
    view = platform.webViews.back();
    // Without a document on a campus host, every post would be refused as foreign.
    view->document = std::string(kCampusDocument);
    // Dragging, zooming and saving need a window; the no-window test shows them doing nothing
    // without one.
    host.attachToWindow(window);
  }

  // Prefs pushes stay off until the first finished load.
  void finishLoad() { view->events.onLoadFinished(); }
  void post(JsonValue body, const std::string& document = kCampusDocument,
            const std::string& handler = "nativeApp") {
    // The given document serves as both the document and the frame address of the message.
    view->events.onScriptMessage(ScriptMessage{handler, std::move(body), document, document});
  }
  // The log's size goes into the snapshot, so any callback that fired shows up as a difference.
  BridgeSnapshot snapshot() { return BridgeSnapshot::take(platform, host, window, log.size()); }
  // The preferences object of the last page call, or null when the last call was another one.
  JsonValue lastPushedPrefs() const {
    const std::string prefix = "window.__onNativePrefs?.(";
    // rfind with position 0 only tests for the prefix at the start; a last script that is not a
    // prefs call gives null.
    if (view->scripts.empty() || view->scripts.back().rfind(prefix, 0) != 0) return nullptr;
    const std::string& call = view->scripts.back();
    EXPECT_EQ(call.substr(call.size() - 2), ");");
    // The argument lies between the prefix and the trailing ");". For a 30-character call with the
    // 25-character prefix, the three characters from position 25 are parsed.
    return JsonValue::parse(call.substr(prefix.size(), call.size() - prefix.size() - 2));
  }
  std::size_t prefsPushes() const {
    std::size_t count = 0;
    // This counts scripts that start with the function name alone, so a call written without the
    // optional-call mark counts too.
    for (const auto& script : view->scripts) count += script.rfind("window.__onNativePrefs", 0) == 0;
    return count;
  }

  FakePlatform platform;
  // The arguments are the settings store, the built-in servers with the default first, and the
  // version the page sees as appVersion.
  AppConfig config{platform.settings, {kDefault, kFallback}, "9.1.2"};
  CampusWebViewController host{platform, config};
  FakeWindow window;
  // This points at the fake web view that SetUp takes from the platform and is null until then.
  FakeWebView* view = nullptr;
  std::vector<std::string> log;
};

// Every post here is refused before it acts. The cases are another handler, a body that is not an
// object, a "type" that is not a string or differs in case, an unknown kind, and known kinds with
// a field missing or of the wrong type.
TEST_F(PageBridgeTest, MalformedOrForeignMessagesChangeNothing) {
  finishLoad();
  const BridgeSnapshot before = snapshot();
  const JsonValue copy = {{"type", "copy"}, {"text", "x"}};
  post(copy, kCampusDocument, "otherHandler");
  post("copy");
  post(JsonValue::array({"copy", "x"}));
  post(JsonValue::object());
  post({{"type", 5}, {"text", "x"}});
  post({{"type", "Copy"}, {"text", "x"}});
  post({{"type", "noSuchKind"}});
  post({{"type", "copy"}});
  post({{"type", "copy"}, {"text", 42}});
  post({{"type", "saveImage"}, {"filename", "a"}});
  post({{"type", "updateNativePrefs"}});
  post({{"type", "updateNativePrefs"}, {"patch", 5}});
  post({{"type", "updateNativePrefs"}, {"patch", JsonValue::array()}});
  post({{"type", "setActivityThresholds"}, {"readingMin", "20"}, {"afkMin", true}});
  // Pages on other hosts, and documents without one, are not the campus.
  for (const char* document : {"https://elsewhere.example/", "file:///tmp/page.html", "about:blank", ""}) {
    post(copy, document);
    post({{"type", "updateNativePrefs"}, {"patch", {{"launchAtLogin", true}}}}, document);
    post({{"type", "reloadCampus"}}, document);
  }
  // Equal snapshots mean none of these posts left a trace in the state the snapshot records.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PageBridgeTest, EveryCampusHostMayPost) {
  // The saved server under another path or scheme, the default with its host in capitals, and the
  // fallback all count as the campus.
  const char* documents[] = {"http://127.0.0.1:8123/elsewhere", "https://127.0.0.1:8123/",
                             "https://CAMPUS.example.test/x",
                             "https://campus-fallback.example.dev/?room=a"};
  for (const char* document : documents) {
    // Each document puts its own address on the clipboard, so a refused post would leave the
    // previous text there.
    post({{"type", "copy"}, {"text", document}}, document);
    EXPECT_EQ(platform.desktopFake.clipboard, document);
  }
}

TEST_F(PageBridgeTest, DispatchTable) {
  struct Case {
    const char* name;
    JsonValue body;
    std::vector<std::string> expectedLog;
  };
  // Only a JSON boolean counts. Text for enabled means off, a missing pinned means pinned, and 0
  // for pinned still pins; extra fields are ignored.
  const Case cases[] = {
      {"mini with a text flag", {{"type", "setMiniMode"}, {"enabled", "yes"}}, {"mini off pinned"}},
      {"mini on, unpinned", {{"type", "setMiniMode"}, {"enabled", true}, {"pinned", false}}, {"mini on"}},
      {"pin without a value", {{"type", "setAlwaysOnTop"}}, {"pin on"}},
      {"pin off", {{"type", "setAlwaysOnTop"}, {"pinned", false}}, {"pin off"}},
      {"pin given as a number", {{"type", "setAlwaysOnTop"}, {"pinned", 0}}, {"pin on"}},
      {"reset", {{"type", "resetMiniPosition"}, {"extra", 1}}, {"reset"}},
  };
  for (const Case& c : cases) {
    // The log is cleared per case so each case compares only the lines its own post wrote.
    log.clear();
    post(c.body);
    EXPECT_EQ(log, c.expectedLog) << c.name;
  }
}

TEST_F(PageBridgeTest, UnsetCallbacksDoNothing) {
  // With every callback unset, the messages still go through without calling anything, and the
  // patch still reaches the config.
  host.onMiniModeRequested = nullptr;
  host.onAlwaysOnTopRequested = nullptr;
  host.onResetMiniRequested = nullptr;
  host.onMiniOpacityChanged = nullptr;
  post({{"type", "setMiniMode"}, {"enabled", true}});
  post({{"type", "setAlwaysOnTop"}});
  post({{"type", "resetMiniPosition"}});
  post({{"type", "updateNativePrefs"}, {"patch", {{"lastMiniPinned", false}, {"miniOpacity", 0.8}}}});
  EXPECT_FALSE(config.lastMiniPinned());
  EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 0.8);
}

TEST_F(PageBridgeTest, CopyPutsTextOnTheClipboard) {
  post({{"type", "copy"}, {"text", "邀请 tilewick://open?room=a"}});
  EXPECT_EQ(platform.desktopFake.clipboard, "邀请 tilewick://open?room=a");
  // Empty text is still text and replaces the clipboard, unlike the missing text refused in the
  // malformed-message test.
  post({{"type", "copy"}, {"text", ""}});
  EXPECT_EQ(platform.desktopFake.clipboard, "");
}

TEST_F(PageBridgeTest, WindowDragNeedsAWindowAndAHeldPress) {
  // Without a held primary button, no drag is started.
  post({{"type", "dragWindow"}});
  EXPECT_EQ(view->windowDrags, 0) << "no press: nothing";
  view->primaryButtonHeld = true;
  post({{"type", "dragWindow"}});
  EXPECT_EQ(view->windowDrags, 1);
  // Zoom needs no press; each message toggles the window's maximized state once.
  post({{"type", "zoomWindow"}});
  post({{"type", "zoomWindow"}});
  EXPECT_EQ(window.maximizeToggles, 2);
}

TEST(PageBridgeNoWindowTest, DragZoomAndSaveNeedAWindow) {
  FakePlatform platform;
  // There is no attachToWindow here, while the messages come from the default server, a campus
  // host, so only the missing window stops them.
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  host.loadView();
  FakeWebView& view = *platform.webViews.back();
  view.primaryButtonHeld = true;
  auto post = [&](JsonValue body) {
    view.events.onScriptMessage(ScriptMessage{"nativeApp", std::move(body), kDefault, kDefault});
  };
  post({{"type", "dragWindow"}});
  post({{"type", "saveImage"}, {"filename", "a"}, {"dataUrl", "data:image/png;base64,AAAA"}});
  EXPECT_EQ(view.windowDrags, 0);
  EXPECT_TRUE(platform.dialogsFake.saveDialogs.empty());
}

TEST_F(PageBridgeTest, ThresholdsAreBoundedAndNaNEndsAtTheUpperBound) {
  struct Case {
    JsonValue readingMin;
    JsonValue afkMin;
    double expectedReading;
    double expectedAfk;
  };
  // Minutes are turned into seconds and clamped: the reading grace to 60..3600 s and the away
  // threshold to 120..7200 s. 0.5 and 1 minute give 30 and 60 s, raised to 60 and 120; 2.5 minutes
  // give 150 s. NaN ends at the upper bound and minus infinity at the lower one. A value that is
  // not a number leaves the old one, so the last two rows depend on the rows before them.
  const Case cases[] = {
      {0.5, 1, 60, 120},
      {100, 200, 3600, 7200},
      {10, 15, 600, 900},
      {kNaN, kNaN, 3600, 7200},
      {-5, -std::numeric_limits<double>::infinity(), 60, 120},
      {std::numeric_limits<double>::infinity(), 2.5, 3600, 150},
      {"20", 30, 3600, 1800},  // text leaves the reading grace as it was (from the row before)
      {nullptr, true, 3600, 1800},
  };
  for (const Case& c : cases) {
    post({{"type", "setActivityThresholds"}, {"readingMin", c.readingMin}, {"afkMin", c.afkMin}});
    EXPECT_EQ(host.activityMonitor().readingGraceSec, c.expectedReading) << c.readingMin.dump();
    EXPECT_EQ(host.activityMonitor().afkThresholdSec, c.expectedAfk) << c.afkMin.dump();
  }
  // The function itself, given NaN and the bounds 60 and 3600, returns the upper bound.
  EXPECT_EQ(boundedThresholdSeconds(kNaN, 60, 3600), 3600);
}

TEST_F(PageBridgeTest, PrefsArePushedOnlyAfterTheFirstFinishedLoad) {
  // Before the first finished load, a request, a direct push and a patch all push nothing.
  post({{"type", "requestNativePrefs"}});
  host.pushNativePrefs();
  post({{"type", "updateNativePrefs"}, {"patch", JsonValue::object()}});
  EXPECT_EQ(prefsPushes(), 0u) << "nothing before the page is ready, and nothing queued";
  finishLoad();
  post({{"type", "requestNativePrefs"}});
  // Exactly one push after the load shows that nothing from before it was held back.
  EXPECT_EQ(prefsPushes(), 1u);
}

TEST_F(PageBridgeTest, PrefsObjectHoldsTheTenCurrentValues) {
  finishLoad();
  // launchAtLogin is read from whether the autostart entry exists, and accessibilityTrusted from
  // the presence fake.
  platform.presenceFake.trusted = true;
  config.setStartupMode("mini");
  // The pushed room comes back with the blank removed.
  config.setRoomID("Design Team");
  config.setMiniWindowOpacity(0.8);
  config.setLastMiniPinned(false);
  platform.filesFake.files["/home/user/.config/autostart/app.tilewick.Tilewick.desktop"] = "x";
  host.pushNativePrefs();
  // Values not set in this test come from the defaults: the saved server, the monitor enabled, and
  // the version given to AppConfig.
  const JsonValue expected = {
      {"launchAtLogin", true},      {"startupMode", "mini"},
      {"lastMiniPinned", false},    {"miniOpacity", 0.8},
      {"activityMonitorEnabled", true}, {"roomID", "DesignTeam"},
      {"serverURL", kSaved},        {"defaultServerURL", kDefault},
      {"accessibilityTrusted", true}, {"appVersion", "9.1.2"},
  };
  EXPECT_EQ(lastPushedPrefs(), expected);
}

TEST(PageBridgeVersionTest, AppVersionFallsBackWhenTheBuildNamesNone) {
  FakePlatform platform;
  // An empty version is treated as none, so both it and a config built without one read the fixed
  // value checked here.
  for (const char* version : {"", "8.5.0"}) {
    AppConfig config{platform.settings, {kDefault, kFallback}, version};
    EXPECT_EQ(config.appVersion(), "8.5.0");
  }
  AppConfig unnamed{platform.settings, {kDefault, kFallback}};
  EXPECT_EQ(unnamed.appVersion(), "8.5.0");
}

TEST_F(PageBridgeTest, PatchAppliesKeysInTheFixedOrder) {
  finishLoad();
  const std::string entry = "/home/user/.config/autostart/app.tilewick.Tilewick.desktop";
  // This callback runs while the patch is being applied, so its checks see how far the fixed order
  // has got.
  host.onAlwaysOnTopRequested = [&](bool pinned) {
    log.push_back(std::string("pin ") + (pinned ? "on" : "off"));
    // Keys 1 and 2 are applied already, 4 and later not yet.
    EXPECT_TRUE(platform.filesFake.files.count(entry));
    EXPECT_EQ(config.startupMode(), "full");
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 1.0);
  };
  // Opacity 0.3 is already clamped to 0.65 when reported, and the monitor, which comes later in
  // the order, is still on.
  host.onMiniOpacityChanged = [&] {
    log.push_back("opacity");
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 0.65);
    EXPECT_TRUE(config.activityMonitorEnabled()) << "not yet switched off";
  };
  // The monitor is started so that turning the setting off has a running monitor to stop.
  host.activityMonitor().start();
  // Written in reverse order on purpose: the order of the keys in the patch does not matter.
  post({{"type", "updateNativePrefs"},
        {"patch", {{"serverURL", " https://new.example/ "}, {"roomID", "Lobby"},
                   {"activityMonitorEnabled", false}, {"miniOpacity", 0.3},
                   {"lastMiniPinned", false}, {"startupMode", "full"},
                   {"launchAtLogin", true}, {"unknownKey", 1}}}});
  // Each callback fired once, the pin before the opacity, and the unknown key did nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"pin off", "opacity"}));
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_FALSE(config.activityMonitorEnabled());
  EXPECT_EQ(config.roomID(), "Lobby");
  // Blanks and the trailing slash are removed before the server is stored.
  EXPECT_EQ(config.serverURL(), "https://new.example");
  // One reload for room and server together. The page that asked is on the old server, no
  // longer the campus: the outcome reaches the new campus once it has loaded.
  EXPECT_EQ(view->history.back(), "load https://new.example?room=Lobby");
  EXPECT_EQ(view->loads.size(), 1u);
  EXPECT_EQ(prefsPushes(), 0u);
  // Making the new load the shown document lets the page count as the campus again.
  view->document = view->loads.back();
  finishLoad();
  host.pushNativePrefs();
  EXPECT_EQ(lastPushedPrefs()["roomID"], "Lobby") << "the push shows the outcome";
}

TEST_F(PageBridgeTest, PatchSkipsValuesOfTheWrongType) {
  finishLoad();
  const BridgeSnapshot before = snapshot();
  post({{"type", "updateNativePrefs"},
        {"patch", {{"launchAtLogin", "yes"}, {"startupMode", 1}, {"lastMiniPinned", 0},
                   {"miniOpacity", "0.7"}, {"activityMonitorEnabled", nullptr},
                   {"roomID", 7}, {"serverURL", false}}}});
  BridgeSnapshot after = snapshot();
  EXPECT_EQ(prefsPushes(), 1u) << "the preferences are pushed all the same";
  // Scripts are left out of the comparison because the push adds one; everything else must be as
  // before.
  after.scripts = before.scripts;
  EXPECT_EQ(after, before);
  EXPECT_EQ(lastPushedPrefs()["launchAtLogin"], false);
}

TEST_F(PageBridgeTest, OpacityIsClampedAndReportedOnce) {
  finishLoad();
  // Opacity is clamped to 0.65..1.0, and NaN goes to the lower bound. Each value differs from the
  // one before it, and each patch calls the opacity callback once and pushes the clamped value.
  const std::pair<double, double> cases[] = {{0.3, 0.65}, {2, 1.0}, {kNaN, 0.65}, {0.8, 0.8}};
  for (const auto& [value, expected] : cases) {
    log.clear();
    // The patch is applied directly, bypassing the message checks.
    host.applyNativePrefsPatch({{"miniOpacity", value}});
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), expected) << value;
    EXPECT_EQ(log, std::vector<std::string>{"opacity"});
    EXPECT_EQ(lastPushedPrefs()["miniOpacity"], expected);
  }
}

TEST_F(PageBridgeTest, ReloadsOnlyWhenRoomOrServerReallyChanged) {
  finishLoad();
  config.setRoomID("Lobby");
  struct Case {
    const char* name;
    JsonValue patch;
    std::size_t expectedLoads;
    // The page shown when the patch came is still the campus, and hears the outcome.
    bool pageStillCampus;
  };
  // Room and server are compared after cleaning: "Lob by!" sanitises to the saved room, and the
  // server with blanks and a slash equals the saved one. An empty or blank server stands for the
  // default; the second time it already is the default, so nothing reloads. A room change keeps
  // the page on the campus host, a server change moves it elsewhere, and only a page still on the
  // campus gets the push.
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
    host.applyNativePrefsPatch(c.patch);
    EXPECT_EQ(view->loads.size() - loadsBefore, c.expectedLoads) << c.name;
    EXPECT_EQ(prefsPushes() - pushesBefore, c.pageStillCampus ? 1u : 0u) << c.name;
    // The next case starts from the page of the last load, or from the first document when nothing
    // has loaded yet.
    view->document = view->loads.empty() ? std::string(kCampusDocument) : view->loads.back();
  }
  // Going back to the default removes the stored server rather than storing empty text.
  EXPECT_FALSE(platform.settings.read(AppConfig::serverKey).has_value());
  // The last load is the default server with the room from the room-and-server case.
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "?room=Third");
  EXPECT_EQ(lastPushedPrefs()["launchAtLogin"], true);
}

TEST_F(PageBridgeTest, MonitorFollowsTheActivitySetting) {
  // Turning the setting on starts the monitor; turning it off stops the monitor and stores false.
  host.applyNativePrefsPatch({{"activityMonitorEnabled", true}});
  EXPECT_TRUE(host.activityMonitor().isRunning());
  host.applyNativePrefsPatch({{"activityMonitorEnabled", false}});
  EXPECT_FALSE(host.activityMonitor().isRunning());
  EXPECT_FALSE(config.activityMonitorEnabled());
}

TEST_F(PageBridgeTest, AccessibilityAndReloadMessages) {
  // Both settings entries are installed, and only the first of them is launched.
  platform.desktopFake.installedApplications = {"org.gnome.Settings.desktop", "systemsettings.desktop"};
  post({{"type", "openAccessibilitySettings"}});
  EXPECT_EQ(platform.desktopFake.launchAttempts.back(), "org.gnome.Settings.desktop")
      << "the first installed one, and only that one";
  post({{"type", "reloadCampus"}});
  // A reload message loads the campus once.
  EXPECT_EQ(view->loads.size(), 1u);
}

TEST_F(PageBridgeTest, SaveImageSuggestsAPngNameAndWritesTheDecodedBytes) {
  struct Case {
    const char* filename;
    const char* suggested;
  };
  // The suggestion keeps the last path component and appends ".png" unless it already ends in
  // lowercase ".png". So "shot.PNG" gets a second suffix, a path climbing out of its folder is cut
  // to "passwd.png", and a trailing slash leaves only ".png".
  const Case cases[] = {{"shot.PNG", "shot.PNG.png"}, {"", ".png"}, {"photo.png", "photo.png"},
                        {"../../etc/passwd", "passwd.png"}, {"dir/", ".png"}};
  for (const Case& c : cases) {
    post({{"type", "saveImage"}, {"filename", c.filename}, {"dataUrl", "data:image/png;base64,iVBORw=="}});
    ASSERT_FALSE(platform.dialogsFake.saveDialogs.empty());
    EXPECT_EQ(platform.dialogsFake.saveDialogs.back().suggestedName, c.suggested) << c.filename;
    // The dismissal blocks further dialogs, and the click that follows lifts the block for the
    // next case.
    platform.dialogsFake.answerSave(std::nullopt);
    view->click();  // the member clicks again
  }
  // The last case's dialog is checked for the PNG filter and for folder creation.
  const SaveDialogDescription& dialog = platform.dialogsFake.saveDialogs.back();
  EXPECT_EQ(dialog.mimeTypes, std::vector<std::string>{"image/png"});
  EXPECT_EQ(dialog.patterns, std::vector<std::string>{"*.png"});
  EXPECT_TRUE(dialog.canCreateFolders);

  // A JPEG's bytes are saved as they are, under the PNG name chosen.
  post({{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", "data:image/jpeg;base64,/9j/4AAQ"}});
  // The JPEG bytes go unchanged to the ".png" path the dialog returned.
  platform.dialogsFake.answerSave("/home/user/Pictures/x.png");
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/x.png"], std::string("\xff\xd8\xff\xe0\x00\x10", 6));
  // No click is needed because the dialog before this one ended in a saved file.
  post({{"type", "saveImage"}, {"filename", "y"}, {"dataUrl", "data:image/png;base64,AAAA"}});
  platform.dialogsFake.answerSave(std::nullopt);
  EXPECT_FALSE(platform.filesFake.files.count("/home/user/Pictures/y.png")) << "cancelled";
}

TEST_F(PageBridgeTest, SaveImageRefusesBadDataUrlsWithoutADialog) {
  // Each URL breaks one rule of strict Base64 and is refused before a dialog opens, so no
  // dismissal happens either.
  const char* dataUrls[] = {
      "data:image/png;base64",             // no comma
      "data:image/png;base64,iVBO\nRw==",  // line break
      "data:image/png;base64,iVBO Rw==",   // blank
      "data:image/png;base64,iVBORw=",     // not a multiple of four
      "data:image/png;base64,iV-_Rw==",    // URL-safe alphabet
      "data:image/png;base64,iV=ORw==",    // padding inside
  };
  for (const char* dataUrl : dataUrls) {
    post({{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", dataUrl}});
  }
  EXPECT_TRUE(platform.dialogsFake.saveDialogs.empty());
}

TEST(DataUrlTest, StrictBase64AndTheSizeLimit) {
  EXPECT_EQ(decodeStrictBase64(""), std::string());
  EXPECT_EQ(decodeStrictBase64("YQ=="), "a");
  EXPECT_EQ(decodeStrictBase64("YWI="), "ab");
  EXPECT_EQ(decodeStrictBase64("YWJj"), "abc");
  // The standard alphabet's "+" and "/" decode to these three bytes.
  EXPECT_EQ(decodeStrictBase64("+/+/"), std::string("\xfb\xff\xbf", 3));
  // Refused: missing or short padding, three or four "=", padding before the end, a tab, and a
  // non-ASCII byte.
  for (const char* bad : {"YQ", "YQ=", "Y===", "====", "YQ==YQ==", "YW\tJj", "YWJ\xc3"}) {
    EXPECT_FALSE(decodeStrictBase64(bad).has_value()) << bad;
  }
  // The limit counts decoded bytes: "YWJj" is three bytes, accepted with a limit of 3 and refused
  // with 2. A header with no media type is accepted.
  EXPECT_EQ(decodeDataUrlBytes("data:,YWJj", 3), "abc");
  EXPECT_EQ(decodeDataUrlBytes("data:,YWI=", 2), "ab");
  EXPECT_FALSE(decodeDataUrlBytes("data:,YWJj", 2).has_value()) << "one byte too many";
  EXPECT_FALSE(decodeDataUrlBytes("no comma", 100).has_value());
  // The payload after the first comma still holds a comma, which strict decoding refuses.
  EXPECT_EQ(decodeDataUrlBytes("a,b,YWJj", 100), std::nullopt) << "only the first comma ends the header";
  EXPECT_EQ(CampusWebViewController::kMaximumSavedImageBytes, 64u * 1024 * 1024);
}

TEST_F(PageBridgeTest, ServerTextsThatCouldNeverLoadLeaveTheSavedServer) {
  finishLoad();
  // Eighteen characters of scheme, host and slash plus 2030 "x" make exactly 2048; one more
  // character is over the limit.
  const std::string longButValid = "https://a.example/" + std::string(2048 - 18, 'x');
  struct Case {
    const char* name;
    std::string server;
    bool saved;
  };
  // Only http and https addresses that parse, have a host and fit the limit are stored. The others
  // leave the saved server, while the room in the same patch is still applied.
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
    // The server is reset before each case so a stored server shows up as a change from the saved
    // one.
    config.setServerURL(kSaved);
    const std::size_t loads = view->loads.size();
    host.applyNativePrefsPatch({{"serverURL", c.server}, {"roomID", "Lobby"}});
    EXPECT_EQ(config.serverURL() != kSaved, c.saved) << c.name;
    EXPECT_EQ(config.roomID(), "Lobby") << c.name << ": the rest of the patch applies";
    // Setting the room back to "main" makes the next case's "Lobby" a real change again.
    config.setRoomID("main");
    // Room and server together cause at most one reload.
    EXPECT_LE(view->loads.size() - loads, 1u);
  }
  // A stored text that long (from an older version, or a hand edit) reads as the default.
  platform.settings.write(AppConfig::serverKey, "https://c.example/" + std::string(4096, 'y'));
  EXPECT_EQ(config.serverURL(), kDefault);
}

TEST_F(PageBridgeTest, OnlyThePatchsOwnListedKeysAreRead) {
  finishLoad();
  const BridgeSnapshot before = snapshot();
  // Keys named after the prototype hold objects with listed keys inside them. Only the patch's own
  // top-level keys are read, so none of the nested values reach the config.
  const JsonValue patch = JsonValue::parse(
      R"({"__proto__": {"roomID": "Evil", "serverURL": "https://evil.example", "launchAtLogin": true},
          "constructor": {"prototype": {"roomID": "Evil"}}})");
  post({{"type", "updateNativePrefs"}, {"patch", patch}});
  // The room stays at its starting value and the server at the saved one; no launch was attempted
  // and no setting changed.
  EXPECT_EQ(config.roomID(), "main");
  EXPECT_EQ(config.serverURL(), kSaved);
  EXPECT_EQ(platform.desktopFake.launchAttempts.size(), before.launchAttempts);
  EXPECT_EQ(platform.settings.values, before.settings);
}

TEST_F(PageBridgeTest, OneSaveDialogAtATime) {
  for (int request = 0; request < 20; ++request) {
    // All twenty requests come in while the first dialog is still open.
    post({{"type", "saveImage"}, {"filename", "shot" + std::to_string(request)},
          {"dataUrl", "data:image/png;base64,iVBORw=="}});
  }
  ASSERT_EQ(platform.dialogsFake.saveDialogs.size(), 1u);
  EXPECT_EQ(platform.dialogsFake.saveDialogs[0].suggestedName, "shot0.png");
  // A saved answer ends the dialog without setting a block.
  platform.dialogsFake.answerSave("/home/user/Pictures/shot0.png");
  post({{"type", "saveImage"}, {"filename", "next"}, {"dataUrl", "data:image/png;base64,iVBORw=="}});
  EXPECT_EQ(platform.dialogsFake.saveDialogs.size(), 2u) << "the next one once it is answered";
}

// A page that asks again each time the member dismisses the dialog gets none until the member
// has clicked in the page again (a key typed into the page does not count); downloads and
// images share the rule.
TEST_F(PageBridgeTest, ADismissedSaveDialogStaysClosedUntilTheMembersNextClick) {
  auto& dialogs = platform.dialogsFake;
  const auto saveImage = [&] {
    post({{"type", "saveImage"}, {"filename", "shot"}, {"dataUrl", "data:image/png;base64,iVBORw=="}});
  };
  const auto offerDownload = [&] {
    auto download = std::make_shared<FakeDownload>("report.csv", kCampusDocument);
    view->events.onDownloadRequested(download);
    return download;
  };
  // A dialog and its dismissal: requests of either kind are refused from here until a click.
  saveImage();
  dialogs.answerSave(std::nullopt);
  saveImage();
  auto refused = offerDownload();
  EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "neither kind opens it again";
  EXPECT_TRUE(refused->cancelled);
  // Input from the keyboard is recorded here, and it does not lift the block.
  view->typedSinceClick = true;
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "typing is no click";

  // The click lifts the block, so the download's request opens the second dialog.
  view->click();
  auto offered = offerDownload();
  ASSERT_EQ(dialogs.saveDialogs.size(), 2u);
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 2u) << "one at a time";
  // Dismissing the download's dialog cancels it and blocks again.
  dialogs.answerSave(std::nullopt);
  EXPECT_TRUE(offered->cancelled);
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 2u) << "dismissed again: it waits for a click again";

  view->click();
  saveImage();
  ASSERT_EQ(dialogs.saveDialogs.size(), 3u);
  // Choosing a path ends the dialog as saved and sets no block.
  dialogs.answerSave("/home/user/Pictures/shot.png");
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 4u) << "after a saved file the page may ask at once";
}

TEST_F(PageBridgeTest, AChosenNameWithoutPngGetsItAndItsOwnOverwriteQuestion) {
  const auto save = [&](const std::string& chosen) {
    // Each call posts the same three-byte image, checked below as "abc", and answers with the
    // given path.
    post({{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", "data:image/png;base64,YWJj"}});
    platform.dialogsFake.answerSave(chosen);
  };
  // The chosen name lacks ".png", so the file goes to the name with the suffix and never to the
  // chosen one.
  save("/home/user/Pictures/picture");
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "abc");
  EXPECT_FALSE(platform.filesFake.files.count("/home/user/Pictures/picture"));
  save("/home/user/Pictures/Upper.PNG");
  EXPECT_EQ(platform.filesFake.files.count("/home/user/Pictures/Upper.PNG"), 1u);
  EXPECT_TRUE(platform.dialogsFake.shown.empty()) << "the dialog itself asked about these";

  // picture.png exists now; the dialog asked about "picture" only.
  platform.filesFake.files["/home/user/Pictures/picture.png"] = "old";
  // This answers the host's own question with its cancel button, so the old file stays.
  platform.dialogsFake.answers.push_back(AlertResponse{1, {}});
  save("/home/user/Pictures/picture");
  ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_NE(platform.dialogsFake.shown[0].messageText.find("picture.png"), std::string::npos);
  EXPECT_EQ(platform.dialogsFake.shown[0].cancelButton, std::optional<std::size_t>(1));
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "old") << "kept";
  // Button 0 confirms, and the new bytes replace the old ones.
  platform.dialogsFake.answers.push_back(AlertResponse{0, {}});
  save("/home/user/Pictures/picture");
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "abc") << "replaced";
}

// The suffix check ignores case and only looks at the last component; a name that is only ".png"
// still gets a suffix.
TEST(PngSavePathTest, AddsTheSuffixOnlyWhereItIsMissing) {
  EXPECT_EQ(pngSavePath("/a/b"), "/a/b.png");
  EXPECT_EQ(pngSavePath("/a/b.png"), "/a/b.png");
  EXPECT_EQ(pngSavePath("/a/b.Png"), "/a/b.Png");
  EXPECT_EQ(pngSavePath("/a/b.jpg"), "/a/b.jpg.png");
  EXPECT_EQ(pngSavePath("/a.png/b"), "/a.png/b.png");
  EXPECT_EQ(pngSavePath("/a/.png"), "/a/.png.png");
}

TEST_F(PageBridgeTest, ScriptDialogsUseTheFixedTitleAndButtons) {
  auto& dialogs = platform.dialogsFake;
  view->document = kCampusDocument;
  ScriptDialogAnswer alert =
      view->events.onScriptDialog({ScriptDialogKind::Alert, "Hello", "", asking(kCampusOrigin)});
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, "Tilewick");
  EXPECT_EQ(dialogs.shown[0].messageText, "Tilewick");
  EXPECT_EQ(dialogs.shown[0].informativeText, "Hello");
  EXPECT_EQ(dialogs.shown[0].buttons, std::vector<std::string>{"好"});
  EXPECT_TRUE(dialogs.shown[0].textFields.empty());
  EXPECT_FALSE(alert.text.has_value());

  struct Case {
    ScriptDialogKind kind;
    std::optional<std::size_t> button;
    bool confirmed;
    std::optional<std::string> text;
  };
  // Button 0 confirms, while button 1 or no button at all, as when the dialog is closed, does not.
  // A prompt returns the field's text only when confirmed.
  const Case cases[] = {
      {ScriptDialogKind::Confirm, 0, true, std::nullopt},
      {ScriptDialogKind::Confirm, 1, false, std::nullopt},
      {ScriptDialogKind::Confirm, std::nullopt, false, std::nullopt},
      {ScriptDialogKind::Prompt, 0, true, "typed"},
      {ScriptDialogKind::Prompt, 1, false, std::nullopt},
      {ScriptDialogKind::Prompt, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each answer carries "typed" in the field, so only a confirmed prompt passes it on.
    dialogs.answers.push_back(AlertResponse{c.button, {"typed"}});
    ScriptDialogAnswer answer =
        view->events.onScriptDialog({c.kind, "Name?", "default", asking(kCampusOrigin)});
    const AlertDescription& shown = dialogs.shown.back();
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"确定", "取消"}));
    EXPECT_EQ(shown.defaultButton, 0u);
    EXPECT_EQ(shown.cancelButton, std::optional<std::size_t>(1));
    EXPECT_EQ(answer.confirmed, c.confirmed);
    EXPECT_EQ(answer.text, c.text);
    if (c.kind == ScriptDialogKind::Prompt) {
      ASSERT_EQ(shown.textFields.size(), 1u);
      // The prompt's field starts with the page's default text and has a fixed size of 320 by 24.
      EXPECT_EQ(shown.textFields[0].text, "default");
      EXPECT_EQ(shown.textFields[0].width, 320);
      EXPECT_EQ(shown.textFields[0].height, 24);
    }
  }
}

// Only the campus's top document (and frames of its origin) speaks in the client's name; any
// other frame's dialog names its own origin, and a dialog nobody announced is not shown.
TEST_F(PageBridgeTest, ScriptDialogsNameTheOriginThatAsks) {
  struct Case {
    const char* name;
    const char* topDocument;
    const char* sender;
    const char* title;
    const char* heading;
  };
  // The client's name goes to the campus top document, the default server, the https form of the
  // campus host and port, and the campus origin framed in a foreign page. Any other origin, the
  // campus host on another port included, is named in the title and heading; the "null" origin
  // gets a generic name.
  const Case cases[] = {
      {"the campus", kCampusDocument, kCampusOrigin, "Tilewick", "Tilewick"},
      {"the default server", "https://campus.example.test/x", "https://campus.example.test",
       "Tilewick", "Tilewick"},
      {"a frame of another site", kCampusDocument, "https://ads.example",
       "https://ads.example", "https://ads.example 上的网页显示："},
      {"a frame on the campus host, another port", kCampusDocument, "http://127.0.0.1:9000",
       "http://127.0.0.1:9000", "http://127.0.0.1:9000 上的网页显示："},
      // The https form of an http campus is the campus too.
      {"a frame of https on the http campus's host", kCampusDocument, "https://127.0.0.1:8123",
       "Tilewick", "Tilewick"},
      {"a sandboxed or data: frame", kCampusDocument, "null", "嵌入的网页", "嵌入的网页显示："},
      {"a foreign page the campus went to", "https://elsewhere.example/", "https://elsewhere.example",
       "https://elsewhere.example", "https://elsewhere.example 上的网页显示："},
      // The campus's own content, wherever it is drawn.
      {"a campus frame inside a foreign page", "https://elsewhere.example/", kCampusOrigin,
       "Tilewick", "Tilewick"},
  };
  auto& dialogs = platform.dialogsFake;
  for (const Case& c : cases) {
    view->document = c.topDocument;
    // Button 0 confirms every prompt, so each case returns the typed text.
    dialogs.answers.push_back(AlertResponse{0, {"typed"}});
    ScriptDialogAnswer answer =
        view->events.onScriptDialog({ScriptDialogKind::Prompt, "密码？", "",
                                     asking(c.sender, std::string(c.topDocument).rfind(c.sender, 0) == 0)});
    ASSERT_FALSE(dialogs.shown.empty()) << c.name;
    const AlertDescription& shown = dialogs.shown.back();
    EXPECT_EQ(shown.title, c.title) << c.name;
    EXPECT_EQ(shown.messageText, c.heading) << c.name;
    EXPECT_EQ(shown.informativeText, "密码？") << c.name;
    // Only dialogs in the client's name show the application icon.
    EXPECT_EQ(shown.applicationIcon, std::string(c.title) == "Tilewick") << c.name;
    EXPECT_EQ(answer.text, "typed") << c.name;
    // The list is cleared so the next case's dialog is the only one in it.
    dialogs.shown.clear();
  }

  view->document = kCampusDocument;
  for (ScriptDialogKind kind :
       {ScriptDialogKind::Alert, ScriptDialogKind::Confirm, ScriptDialogKind::Prompt}) {
    // Without an announcement, each kind answers unconfirmed with no text, and no dialog is shown.
    ScriptDialogAnswer answer = view->events.onScriptDialog({kind, "Hi", "x", std::nullopt});
    EXPECT_FALSE(answer.confirmed);
    EXPECT_FALSE(answer.text.has_value());
  }
  EXPECT_TRUE(dialogs.shown.empty()) << "a dialog nobody announced is refused unseen";
}

}  // namespace
}  // namespace tilewick
