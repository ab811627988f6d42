/*
 * Tests the web-app rules of the page host. Some are pure functions: spell-checking locales,
 * download names, partial-file paths and the capabilities page call. CampusWebAppFeatures is
 * tested alone over a fake view, and also as wired inside a full CampusWindowController. The
 * fixture builds the controller and takes the platform's newest window and web view. Tests fire
 * engine events through view->events and check what the fakes recorded: notifications, save
 * dialogs, files, scripts and repaints. Failure dialogs only appear after
 * schedulerFake.runPending.
 */
#include "fake/FakePlatform.h"
#include "window/CampusWindowController.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev";
constexpr const char* kCampusPage = "https://campus.example.test/?room=main";
constexpr const char* kOtherPage = "https://elsewhere.example.org/page";

// An encoding or modifier suffix is stripped, so "de_DE.UTF-8" becomes de_DE, and repeats
// collapse. A bare language is dropped once a regional form of it came earlier (de after de_DE, en
// after en_GB), but kept when it came first (fr). C and POSIX never count, and an empty list gives
// none.
TEST(WebAppRulesTest, SpellCheckingLocalesFromTheLocaleNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE"}},
      {{"pt_BR.UTF-8@latin", "pt_BR", "pt", "en_GB", "en", "C"}, {"pt_BR", "en_GB"}},
      {{"fr", "de_AT", "de", "POSIX"}, {"fr", "de_AT"}},
      {{"C", "POSIX"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spellCheckingLocales(c.names), c.expected);
}

// Folders are cut on both / and \\. A name left empty, or "..", becomes "download". Outer spaces
// are trimmed; inner ones stay.
TEST(WebAppRulesTest, DownloadNamesLoseTheirFolders) {
  const std::pair<const char*, const char*> cases[] = {
      {"report.csv", "report.csv"},          {"exports/report.csv", "report.csv"},
      {"..\\..\\evil.bat", "evil.bat"},      {"/etc/passwd", "passwd"},
      {"folder/", "download"},               {"..", "download"},
      {"", "download"},                      {"  周报 .xlsx ", "周报 .xlsx"},
  };
  for (const auto& [suggested, expected] : cases) {
    EXPECT_EQ(suggestedDownloadFileName(suggested), expected) << suggested;
  }
  // The partial file sits in the same folder, hidden by a leading dot and marked by the suffix.
  EXPECT_EQ(partialDownloadPath("/home/user/Downloads/report.csv"),
            "/home/user/Downloads/.report.csv.tilewick-download");
}

// File systems take names of up to 255 bytes, the engine's working suffix included: the hidden
// name is shortened to fit, between characters, while the chosen name stays as it was chosen.
TEST(WebAppRulesTest, PartialFileNamesFitTheFileSystemsLimit) {
  const std::string folder = "/home/user/Downloads/";
  const auto hiddenName = [&](const std::string& chosen) {
    const std::string partial = partialDownloadPath(folder + chosen);
    EXPECT_EQ(partial.rfind(folder, 0), 0u) << "beside the chosen file";
    return partial.substr(folder.size());
  };
  // 220 bytes, plus the dot and the 18-byte suffix, makes 239 bytes, and the name is kept whole.
  const std::string fits(220, 'a');
  EXPECT_EQ(hiddenName(fits), "." + fits + ".tilewick-download");

  // 83 three-byte characters make 249 bytes; with ".docx" the name is 254 bytes.
  std::string chinese;
  for (int count = 0; count < 83; ++count) chinese += "文";
  const std::string longNames[] = {std::string(221, 'a'), std::string(254, 'a'),
                                   std::string(253, 'a') + "b", chinese + ".docx"};
  std::set<std::string> hiddenNames;
  for (const std::string& name : longNames) {
    const std::string hidden = hiddenName(name);
    EXPECT_LE(hidden.size(), kMaximumPartialFileNameBytes) << name;
    EXPECT_EQ(hidden.rfind(".", 0), 0u) << name;
    // 18 is the length of ".tilewick-download".
    EXPECT_EQ(hidden.substr(hidden.size() - 18), ".tilewick-download") << name;
    EXPECT_EQ(hidden.substr(1, 200), name.substr(0, 200)) << "starts as the chosen name";
    hiddenNames.insert(hidden);
  }
  // The 254-a and 253-a-plus-b names share their kept prefix, so a shortened name must carry more
  // than that prefix to stay distinct.
  EXPECT_EQ(hiddenNames.size(), std::size(longNames)) << "names that start alike stay apart";
  // 70 whole characters (210 bytes) fit where 211 bytes are free.
  const std::string hidden = hiddenName(chinese + ".docx");
  // With 211 bytes free, 70 characters use 210; a 71st would need 213, so the cut falls between
  // characters and '~' follows at byte 211.
  EXPECT_EQ(hidden.substr(0, 211), "." + chinese.substr(0, 210));
  EXPECT_EQ(hidden[211], '~');
}

// The one false field shows as "webrtc":false; the keys are written in alphabetical order.
TEST(WebAppRulesTest, CapabilitiesPageCall) {
  EXPECT_EQ(nativeCapabilitiesPageCall({false, true, true}),
            "window.__onNativeCapabilities?.({\"autoplay\":true,\"downloads\":true,"
            "\"mediaCapture\":true,\"notifications\":true,\"spellChecking\":true,"
            "\"webrtc\":false});");
}

// A user language that has a dictionary wins (de_DE, and en_US is not added). With none, English
// is used if available (en_US, or en_GB for C). No dictionary at all turns spell checking off.
TEST(WebAppSpellCheckingTest, TheUsersLanguagesFirstThenEnglish) {
  using Languages = std::vector<std::string>;
  struct Case {
    Languages localeNames;
    std::set<std::string> dictionaries;
    Languages checked;
  };
  const Case cases[] = {
      {{"de_DE.UTF-8", "de_DE", "de", "C"}, {"de_DE", "en_US"}, {"de_DE"}},
      {{"zh_CN.UTF-8", "zh_CN", "zh", "C"}, {"en_US"}, {"en_US"}},
      {{"C"}, {"en_GB", "en"}, {"en_GB"}},
      {{"C"}, {}, {}},
  };
  for (const Case& c : cases) {
    // A fresh platform and view per case, so languages and dictionaries cannot leak between cases.
    FakePlatform platform;
    platform.desktopFake.languages = c.localeNames;
    FakeWebView view{WebViewConfiguration{}};
    view.dictionaries = c.dictionaries;
    AppConfig config{platform.settings, {kDefault, kFallback}};
    const CampusOrigins campus{config};
    const FrameRequesters requesters{campus};
    const MemberInteractions interactions{platform.schedulerFake, requesters};
    // Built in dependency order: origins, then frame requesters, then member interactions, then
    // the features that use all three.
    CampusWebAppFeatures features{platform, view, campus, requesters, interactions, {}};
    EXPECT_EQ(features.spellCheckingLanguages(), c.checked);
    EXPECT_EQ(features.spellChecking(), !c.checked.empty());
    // The languages are worked out from the dictionary set alone, before anything is loaded.
    EXPECT_TRUE(view.spellCheckingRequests.empty()) << "no dictionary loaded to find out";
    features.startSpellChecking();
    // A second start must not load the dictionaries again; the expected request list holds at most
    // one entry.
    features.startSpellChecking();
    const std::vector<Languages> loaded =
        c.checked.empty() ? std::vector<Languages>{} : std::vector<Languages>{c.checked};
    EXPECT_EQ(view.spellCheckingRequests, loaded);
  }
}

class WebAppFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override { build(); }
  // The old controller is destroyed before the new one is built, so back() then finds the new
  // window and view.
  void build() {
    controller.reset();
    controller = std::make_unique<CampusWindowController>(platform, config);
    window = platform.windows.back();
    view = platform.webViews.back();
    // Raw pointers into the controller; they stay valid only until the next build.
    page = &controller->webViewController();
    features = page->webAppFeatures();
  }
  void finishLoad(const std::string& url = kCampusPage) {
    // The current address is set before the load event, because features judge the page by it;
    // kOtherPage loads get no calls.
    view->current = url;
    view->events.onLoadFinished();
  }
  std::shared_ptr<FakeDownload> offerDownload(const std::string& suggested,
                                              const std::string& document = kCampusPage) {
    auto download = std::make_shared<FakeDownload>(suggested, document);
    view->events.onDownloadRequested(download);
    return download;
  }
  // Keeps only the scripts that begin with the capabilities call.
  std::vector<std::string> capabilityCalls() const {
    std::vector<std::string> calls;
    for (const std::string& script : view->scripts) {
      if (script.rfind("window.__onNativeCapabilities", 0) == 0) calls.push_back(script);
    }
    return calls;
  }

  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  std::unique_ptr<CampusWindowController> controller;
  FakeWindow* window = nullptr;
  FakeWebView* view = nullptr;
  CampusWebViewController* page = nullptr;
  CampusWebAppFeatures* features = nullptr;
};

TEST_F(WebAppFeaturesTest, NotificationOriginsFollowTheServer) {
  // At start the default and fallback origins are registered, both https.
  EXPECT_EQ(view->notificationOrigins,
            (std::vector<std::string>{"https://campus.example.test",
                                      "https://campus-fallback.example.dev"}));
  const int updates = view->notificationOriginUpdates;
  page->reloadCampus();
  // Reloading with the same server leaves the origin list as it was, so the counter must not move.
  EXPECT_EQ(view->notificationOriginUpdates, updates) << "unchanged origins are not sent again";

  finishLoad();
  JsonValue patch = JsonValue::object();
  patch["serverURL"] = "http://127.0.0.1:8123/";
  page->settingsPanel().applyNativePrefsPatch(patch);
  // The saved http server adds its http and https origins in front, with the trailing slash
  // dropped.
  EXPECT_EQ(view->notificationOrigins,
            (std::vector<std::string>{"http://127.0.0.1:8123", "https://127.0.0.1:8123",
                                      "https://campus.example.test",
                                      "https://campus-fallback.example.dev"}));
}

// Only the exact scheme, host and port of a campus origin may ask.
TEST_F(WebAppFeaturesTest, OnlyCampusPagesMayAskForNotifications) {
  EXPECT_TRUE(view->events.decideNotificationPermission({kCampusPage}));
  // The campus host on another port, or over plain http, is another origin.
  EXPECT_FALSE(view->events.decideNotificationPermission({"https://campus.example.test:81/x"}));
  EXPECT_FALSE(view->events.decideNotificationPermission({"http://campus.example.test/x"}));
  EXPECT_FALSE(view->events.decideNotificationPermission({kOtherPage}));
  EXPECT_FALSE(view->events.decideNotificationPermission({""}));
}

TEST_F(WebAppFeaturesTest, CampusNotificationsGoToTheDesktopAndAClickBringsTheWindow) {
  // Notification id 7 is shown with the fixed application name, icon and desktop entry; title and
  // body are passed through.
  view->events.onShowNotification(WebNotification{7, "敲门", "小明在你门口", kCampusPage});
  ASSERT_EQ(platform.notificationsFake.shown.count(7), 1u);
  const DesktopNotification& shown = platform.notificationsFake.shown[7];
  EXPECT_EQ(shown.applicationName, "Tilewick");
  EXPECT_EQ(shown.iconName, "app.tilewick.Tilewick");
  EXPECT_EQ(shown.desktopEntry, "app.tilewick.Tilewick");
  EXPECT_EQ(shown.title, "敲门");
  EXPECT_EQ(shown.body, "小明在你门口");

  // Closed into the tray, in the mini corner: the click shows the window as it is.
  controller->setMiniWindowMode(true, true, false);
  window->hide();
  const int activations = platform.applicationFake.activateCount;
  platform.notificationsFake.events.onActivated(7);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(controller->isMiniWindowMode());
  EXPECT_EQ(platform.applicationFake.activateCount, activations + 1);
  EXPECT_EQ(view->clickedNotifications, (std::vector<std::uint64_t>{7}));

  // The desktop closes it after the click; the page hears of it, the desktop is not asked.
  platform.notificationsFake.events.onDismissed(7);
  EXPECT_EQ(view->closedNotifications, (std::vector<std::uint64_t>{7}));
  EXPECT_TRUE(platform.notificationsFake.withdrawn.empty());
  platform.notificationsFake.events.onActivated(7);
  EXPECT_EQ(view->clickedNotifications.size(), 1u) << "a gone notification is not clicked";
}

TEST_F(WebAppFeaturesTest, APageClosingItsNotificationTakesItOffTheDesktop) {
  view->events.onShowNotification(WebNotification{3, "a", "b", kCampusPage});
  view->events.onNotificationClosed(3);
  EXPECT_EQ(platform.notificationsFake.withdrawn, (std::vector<std::uint64_t>{3}));
  // A second close from the page finds no notification and withdraws nothing more.
  view->events.onNotificationClosed(3);
  EXPECT_EQ(platform.notificationsFake.withdrawn.size(), 1u);
}

TEST_F(WebAppFeaturesTest, NotificationsOfOtherHostsAreNotShown) {
  // A foreign notification is never shown, and the page is told at once that it closed.
  view->events.onShowNotification(WebNotification{4, "x", "y", kOtherPage});
  EXPECT_TRUE(platform.notificationsFake.shown.empty());
  EXPECT_EQ(view->closedNotifications, (std::vector<std::uint64_t>{4}));
}

TEST_F(WebAppFeaturesTest, ADownloadIsWrittenBesideTheChosenPathAndThenMovedThere) {
  // The save dialog gets the name without its folder.
  auto download = offerDownload("exports/report.csv");
  ASSERT_EQ(platform.dialogsFake.saveDialogs.size(), 1u);
  const SaveDialogDescription& dialog = platform.dialogsFake.saveDialogs.back();
  EXPECT_EQ(dialog.title, "存储下载的文件");
  EXPECT_EQ(dialog.suggestedName, "report.csv");
  EXPECT_TRUE(dialog.patterns.empty() && dialog.mimeTypes.empty()) << "every file type";

  platform.filesFake.folders.insert("/home/user/Downloads");
  platform.filesFake.files["/home/user/Downloads/r.csv"] = "old";
  platform.dialogsFake.answerSave("/home/user/Downloads/r.csv");
  EXPECT_EQ(download->destination, "/home/user/Downloads/.r.csv.tilewick-download");
  // The existing file stays untouched until the download finishes.
  EXPECT_EQ(platform.filesFake.files["/home/user/Downloads/r.csv"], "old") << "untouched meanwhile";
  // The partial file gets its content before finish, so the move has something to carry.
  platform.filesFake.files["/home/user/Downloads/.r.csv.tilewick-download"] = "a,b\n";
  download->finish(DownloadOutcome{true, {}});
  EXPECT_EQ(platform.filesFake.files["/home/user/Downloads/r.csv"], "a,b\n");
  EXPECT_EQ(platform.filesFake.files.count("/home/user/Downloads/.r.csv.tilewick-download"), 0u);
  // Pending tasks run, and no failure alert was queued.
  platform.schedulerFake.runPending();
  EXPECT_TRUE(platform.dialogsFake.shown.empty());
}

TEST_F(WebAppFeaturesTest, AFailedDownloadIsShownAndLeavesNothingBehind) {
  struct Case {
    DownloadOutcome outcome;
    const char* readOnly;
    const char* reason;
  };
  // Two failures: one reported by the engine with its reason, and a success whose move fails
  // because the folder is read-only.
  const Case cases[] = {
      {{false, "Connection reset"}, nullptr, "Connection reset"},
      {{true, {}}, "/home/user/Downloads", "无法写入所选的位置。"},
  };
  for (const Case& c : cases) {
    // Cleared so each case counts only its own alert and its own read-only folder.
    platform.dialogsFake.shown.clear();
    platform.filesFake.readOnlyFolders.clear();
    auto download = offerDownload("report.csv");
    platform.filesFake.folders.insert("/home/user/Downloads");
    platform.dialogsFake.answerSave("/home/user/Downloads/report.csv");
    platform.filesFake.files["/home/user/Downloads/.report.csv.tilewick-download"] = "half";
    if (c.readOnly) platform.filesFake.readOnlyFolders.insert(c.readOnly);
    download->finish(c.outcome);
    EXPECT_TRUE(platform.dialogsFake.shown.empty()) << "not from inside the engine's signal";
    platform.schedulerFake.runPending();
    ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
    EXPECT_EQ(platform.dialogsFake.shown[0].messageText, "下载失败");
    EXPECT_EQ(platform.dialogsFake.shown[0].informativeText,
              std::string("“report.csv”未能下载。\n") + c.reason);
    EXPECT_EQ(platform.filesFake.files.count("/home/user/Downloads/report.csv"), 0u);
    // In the read-only case the partial file cannot be removed, so its absence is checked only in
    // the engine-failure case.
    if (!c.readOnly) {
      EXPECT_EQ(platform.filesFake.files.count("/home/user/Downloads/.report.csv.tilewick-download"), 0u);
    }
  }
}

TEST_F(WebAppFeaturesTest, DownloadsThatCannotBeSavedAreCancelled) {
  auto cancelledByUser = offerDownload("report.csv");
  // A cancelled save dialog cancels the download, and no destination is set.
  platform.dialogsFake.answerSave(std::nullopt);
  EXPECT_TRUE(cancelledByUser->cancelled);
  EXPECT_FALSE(cancelledByUser->destination);

  const std::size_t dialogs = platform.dialogsFake.saveDialogs.size();
  // A download from a foreign page is cancelled without opening any dialog.
  auto foreign = offerDownload("report.csv", kOtherPage);
  EXPECT_TRUE(foreign->cancelled);
  EXPECT_EQ(platform.dialogsFake.saveDialogs.size(), dialogs);
}

TEST_F(WebAppFeaturesTest, ThePageHearsOncePerLoadWhatItCanUse) {
  finishLoad();
  EXPECT_EQ(view->engineProbes, 1);
  EXPECT_TRUE(capabilityCalls().empty()) << "the engine has not answered yet";
  finishLoad();
  EXPECT_EQ(view->engineProbes, 1);
  // The engine answers once for both loads, so only one call follows.
  view->answerProbe(EngineFeatures{true});
  ASSERT_EQ(capabilityCalls().size(), 1u) << "two loads while asking: one call";
  EXPECT_EQ(capabilityCalls()[0],
            "window.__onNativeCapabilities?.({\"autoplay\":true,\"downloads\":true,"
            "\"mediaCapture\":true,\"notifications\":true,\"spellChecking\":true,"
            "\"webrtc\":true});");
  // After the preferences push of the same load.
  EXPECT_EQ(view->scripts.back(), capabilityCalls()[0]);

  // A foreign load gets no call.
  finishLoad(kOtherPage);
  EXPECT_EQ(capabilityCalls().size(), 1u) << "a page that is not the campus hears nothing";
  platform.notificationsFake.available = false;
  // The next campus load sends the call again with the current notification state, but reuses the
  // engine's earlier answer.
  finishLoad(kCampusPage);
  EXPECT_EQ(view->engineProbes, 1) << "the engine is asked once";
  ASSERT_EQ(capabilityCalls().size(), 2u);
  EXPECT_NE(capabilityCalls()[1].find("\"notifications\":false"), std::string::npos);
}

// The dictionaries load when the member first edits text in the page, never on the way to
// it; the page hears from its first load on that its text will be checked.
TEST_F(WebAppFeaturesTest, SpellCheckingLoadsItsDictionariesWhenEditingBegins) {
  finishLoad();
  // Spell checking is announced as available before any dictionary is loaded.
  view->answerProbe(EngineFeatures{false});
  ASSERT_EQ(capabilityCalls().size(), 1u);
  EXPECT_NE(capabilityCalls()[0].find("\"spellChecking\":true"), std::string::npos);
  EXPECT_TRUE(view->spellCheckingRequests.empty());

  view->events.onEditingBegan();
  view->events.onEditingBegan();
  finishLoad();
  view->events.onEditingBegan();
  // Three starts of editing across two loads still load en_US only once.
  EXPECT_EQ(view->spellCheckingRequests, (std::vector<std::vector<std::string>>{{"en_US"}}));
}

TEST_F(WebAppFeaturesTest, AnEngineThatCouldNotBeAskedCountsAsWithoutWebRtc) {
  finishLoad();
  // An unanswered probe counts as no WebRTC and is not remembered, so the next load asks again.
  view->answerProbe(std::nullopt);
  ASSERT_EQ(capabilityCalls().size(), 1u);
  EXPECT_NE(capabilityCalls()[0].find("\"webrtc\":false"), std::string::npos);
  finishLoad();
  EXPECT_EQ(view->engineProbes, 2) << "asked again at the next load";
}

TEST_F(WebAppFeaturesTest, LeavingTheMiniWindowRedrawsThePage) {
  // Entering mini mode does not repaint.
  controller->setMiniWindowMode(true, true, false);
  EXPECT_EQ(view->repaints, 0);
  // Frame changes are held, so the full frame is not placed yet when the first repaint happens.
  window->holdFrameChanges = true;
  controller->setMiniWindowMode(false, false, true);
  EXPECT_EQ(view->repaints, 1);
  // After the page was told it is back in the full window.
  EXPECT_EQ(view->history.back(), "repaint");
  EXPECT_EQ(view->history[view->history.size() - 2],
            "script window.__setNativeMiniWindow?.(false, false);");
  // Placing the held frame causes the second repaint.
  window->settleFrames();
  EXPECT_EQ(view->repaints, 2) << "again once the full frame is placed";
}

}  // namespace
}  // namespace tilewick
