#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"
#include "page/FramePowers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev";
constexpr const char* kCampusDocument = "https://campus.example.test/?room=main";
constexpr const char* kBoard = "https://board.example";

constexpr PowerAnswer G = PowerAnswer::Grant;
constexpr PowerAnswer A = PowerAnswer::AskMember;
constexpr PowerAnswer R = PowerAnswer::Refuse;

// Who gets which power, without and with the member's gesture: the campus keeps what it had,
// everyone else gets a power only on the member's word or click, and nothing that cannot be
// named is asked about.
TEST(FramePowersTest, OneTableDecidesEveryPower) {
  struct Row {
    FramePower power;
    // Per requester (campus top, campus frame, other top, other frame, opaque): without a
    // gesture, then with one.
    PowerAnswer answers[5][2];
  };
  const Row rows[] = {
      {FramePower::MediaCapture, {{G, G}, {G, G}, {R, R}, {A, A}, {R, R}}},
      {FramePower::Download, {{G, G}, {G, G}, {R, G}, {R, G}, {R, G}}},
      {FramePower::LoadInWindow, {{G, G}, {G, G}, {G, G}, {R, R}, {R, R}}},
      {FramePower::OpenInBrowser, {{G, G}, {G, G}, {G, G}, {R, G}, {R, G}}},
      {FramePower::AppLink, {{R, A}, {R, A}, {R, A}, {R, A}, {R, R}}},
      {FramePower::Print, {{R, G}, {R, R}, {R, R}, {R, R}, {R, R}}},
  };
  const Requester requesters[] = {Requester::CampusTop, Requester::CampusFrame, Requester::OtherTop,
                                  Requester::OtherFrame, Requester::Opaque};
  for (const Row& row : rows) {
    for (int who = 0; who < 5; ++who) {
      for (int gesture = 0; gesture < 2; ++gesture) {
        EXPECT_EQ(decideFramePower(row.power, requesters[who], gesture == 1),
                  row.answers[who][gesture])
            << "power " << static_cast<int>(row.power) << ", requester " << who << ", gesture "
            << gesture;
      }
    }
  }
}

class FrameRequestersTest : public ::testing::Test {
 protected:
  FakeSettingsStore store;
  AppConfig config{store, {kDefault, kFallback}};
  CampusOrigins campus{config};
  FrameRequesters requesters{campus};
};

TEST_F(FrameRequestersTest, AnnouncedOriginsAndReferrersTellWhoAsks) {
  struct Case {
    const char* origin;
    bool top;
    Requester expected;
  };
  const Case announced[] = {
      {"https://campus.example.test", true, Requester::CampusTop},
      {"https://campus.example.test", false, Requester::CampusFrame},
      {"https://campus-fallback.example.dev", false, Requester::CampusFrame},
      {"https://campus.example.test:8443", false, Requester::OtherFrame},
      {kBoard, false, Requester::OtherFrame},
      {kBoard, true, Requester::OtherTop},
      {"null", false, Requester::Opaque},
      {"null", true, Requester::Opaque},
      {"", false, Requester::Opaque},
  };
  for (const Case& c : announced) {
    EXPECT_EQ(requesters.fromOrigin(c.origin, c.top).requester, c.expected) << c.origin;
  }

  struct Started {
    std::optional<std::string> referrer;
    const char* shown;
    Requester expected;
  };
  const Started started[] = {
      {"https://campus.example.test/?room=main", kCampusDocument, Requester::CampusTop},
      {"https://campus.example.test/", kCampusDocument, Requester::CampusTop},
      {"https://campus-fallback.example.dev/", kCampusDocument, Requester::CampusFrame},
      {"https://board.example/", kCampusDocument, Requester::OtherFrame},
      {"https://sso.example/login", "https://sso.example/login?next=1", Requester::OtherTop},
      {std::nullopt, kCampusDocument, Requester::Opaque},
      {"about:srcdoc", kCampusDocument, Requester::Opaque},
  };
  for (const Started& c : started) {
    EXPECT_EQ(requesters.fromInitiator(c.referrer, std::string(c.shown)).requester, c.expected)
        << c.referrer.value_or("(none)");
  }
  EXPECT_EQ(requesters.fromOrigin(kBoard, false).shownName(), kBoard);
  EXPECT_EQ(requesters.fromOrigin("null", false).shownName(), "嵌入的网页");
}

// The page host with the campus shown, as the powers meet it from the engine.
class FramePowersHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.buildWebView();
    view = platform.webViews.back();
    view->document = std::string(kCampusDocument);
    host.attachToWindow(window);
    view->events.onLoadFinished();
  }

  NavigationPolicy navigate(const std::string& url, NavigationType type, bool gesture,
                            std::optional<std::string> referrer) {
    return view->events.decideNavigationPolicy(
        NavigationAction{url, type, gesture, false, std::move(referrer)});
  }
  // The top document's answer for a navigation that was allowed to start.
  NavigationPolicy answerTop(const std::string& url, std::optional<std::string> referrer) {
    return view->events.decideMainDocumentResponse(MainDocumentResponse{url, 200, referrer});
  }
  void memberUses(const std::string& origin, bool topFrame, bool click = true) {
    view->events.onMemberInteraction(MemberInteraction{origin, topFrame, click});
  }
  std::optional<bool> askForMedia(std::optional<AskingDocument> asker, bool microphone = true,
                                  bool camera = false) {
    std::optional<bool> granted;
    MediaPermissionRequest request{std::move(asker), microphone, camera, false};
    view->events.onMediaPermissionRequested(request, [&granted](bool answer) { granted = answer; });
    platform.schedulerFake.runPending();
    return granted;
  }
  const std::vector<std::string>& browserOpened() { return platform.desktopFake.openedUrls; }

  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}, "9.1.2"};
  CampusWebViewController host{platform, config};
  FakeWindow window;
  FakeWebView* view = nullptr;
};

// A frame of another site navigates itself like in any browser, but its navigation of the top
// document never loads: the campus stays, and on the member's click the address goes to the
// browser. The campus's own navigations, the client's loads and history are not touched.
TEST_F(FramePowersHostTest, OnlyTheTopDocumentItselfReplacesIt) {
  EXPECT_EQ(navigate("https://board.example/page2", NavigationType::LinkActivated, false,
                     "https://board.example/"),
            NavigationPolicy::Allow)
      << "a frame's own link, scripted or not, stays in the frame";
  EXPECT_TRUE(browserOpened().empty()) << "and never reaches the browser";

  navigate("https://phish.example/sign-in", NavigationType::Other, true, "https://board.example/");
  EXPECT_EQ(answerTop("https://phish.example/sign-in", "https://board.example/"),
            NavigationPolicy::Cancel);
  EXPECT_EQ(browserOpened(), std::vector<std::string>{"https://phish.example/sign-in"})
      << "the member clicked: it goes to the browser";
  LoadFailure refused{0, "interrupted", LoadFailureKind::ServerError, 200,
                      "https://phish.example/sign-in"};
  view->events.onProvisionalLoadFailed(refused);
  EXPECT_FALSE(view->errorOverlayVisible) << "the campus stays, uncovered";

  navigate("https://phish.example/again", NavigationType::Other, false, "https://board.example/");
  EXPECT_EQ(answerTop("https://phish.example/again", "https://board.example/"),
            NavigationPolicy::Cancel);
  EXPECT_EQ(browserOpened().size(), 1u) << "scripted: nowhere";
  EXPECT_EQ(answerTop(std::string(kDefault) + "/?room=other", "https://board.example/"),
            NavigationPolicy::Cancel)
      << "not even to a campus address";

  EXPECT_EQ(answerTop("https://sso.example/login", kCampusDocument), NavigationPolicy::Allow)
      << "the campus goes where it likes";
  view->document = "https://sso.example/login";
  EXPECT_EQ(answerTop(std::string(kDefault) + "/callback", "https://sso.example/login"),
            NavigationPolicy::Allow)
      << "and the page it went to comes back";
}

// A frame of another site that sends no referrer cannot be told from the top document by its
// request; it can navigate the top only once the member has used it, and from then on a
// navigation without referrer to another site is refused.
TEST_F(FramePowersHostTest, ANavigationWithoutReferrerIsTheTopDocumentsUntilAFrameWasUsed) {
  navigate("https://elsewhere.example/", NavigationType::Other, false, std::nullopt);
  EXPECT_EQ(answerTop("https://elsewhere.example/", std::nullopt), NavigationPolicy::Allow);
  memberUses(kBoard, false, false);
  EXPECT_EQ(answerTop("https://elsewhere.example/", std::nullopt), NavigationPolicy::Cancel);
  EXPECT_EQ(answerTop(std::string(kDefault) + "/?room=b", std::nullopt), NavigationPolicy::Allow)
      << "a campus address";
  navigate("https://elsewhere.example/back", NavigationType::BackForward, false, std::nullopt);
  EXPECT_EQ(answerTop("https://elsewhere.example/back", std::nullopt), NavigationPolicy::Allow)
      << "history";
  host.reloadCampus();
  EXPECT_EQ(answerTop("https://moved.example/", std::nullopt), NavigationPolicy::Allow)
      << "the client's own load, redirected";
}

// Links: the campus's links to other sites go to the browser (scripted ones at most once a
// second), a frame's scripted clicks open nothing, an unknown starter only on a click.
TEST_F(FramePowersHostTest, WhoseLinkLeavesForTheBrowser) {
  EXPECT_EQ(navigate("https://docs.example/", NavigationType::LinkActivated, false, kCampusDocument),
            NavigationPolicy::Cancel);
  EXPECT_EQ(navigate("https://docs.example/2", NavigationType::LinkActivated, false, std::nullopt),
            NavigationPolicy::Cancel);
  EXPECT_EQ(browserOpened(), std::vector<std::string>{"https://docs.example/"});
  navigate("https://docs.example/3", NavigationType::LinkActivated, true, std::nullopt);
  EXPECT_EQ(browserOpened().back(), "https://docs.example/3");

  platform.desktopFake.openedUrls.clear();
  view->events.onNewWindowRequested(NavigationAction{"https://spam.example/", NavigationType::Other,
                                                     false, false, "https://board.example/"});
  EXPECT_TRUE(browserOpened().empty());
  view->events.onNewWindowRequested(NavigationAction{"https://board.example/full", NavigationType::Other,
                                                     true, false, "https://board.example/"});
  EXPECT_EQ(browserOpened(), std::vector<std::string>{"https://board.example/full"});
}

// A link to another application is put down to the document the member clicked in: the frame
// is named in the question and never allowed for good.
TEST_F(FramePowersHostTest, AnAppLinkQuestionNamesTheDocumentClickedIn) {
  platform.desktopFake.schemeHandlers["zoommtg"] = {"zoom.desktop", "Zoom", {}};
  memberUses(kBoard, false);
  navigate("zoommtg://zoom.us/j/1", NavigationType::LinkActivated, true, std::nullopt);
  platform.schedulerFake.runPending();
  ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_EQ(platform.dialogsFake.shown[0].title, kBoard);
  EXPECT_TRUE(platform.dialogsFake.shown[0].checkBoxLabel.empty());

  platform.schedulerFake.advance(CampusNavigationPolicy::kClickAttributionSeconds + 1);
  navigate("zoommtg://zoom.us/j/2", NavigationType::LinkActivated, true, std::nullopt);
  platform.schedulerFake.runPending();
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u) << "nobody clicked lately: nobody asks";
}

TEST_F(FramePowersHostTest, MediaForAFrameOfAnotherSiteOnlyOnTheMembersWord) {
  auto& dialogs = platform.dialogsFake;
  EXPECT_EQ(askForMedia(AskingDocument{kDefault, true, "campus", false}), true);
  EXPECT_EQ(askForMedia(AskingDocument{kDefault, false, "campus frame", false}, true, true), true);
  EXPECT_EQ(askForMedia(std::nullopt), false) << "nobody announced it";
  EXPECT_EQ(askForMedia(AskingDocument{"null", false, "sandboxed", false}), false);
  EXPECT_TRUE(dialogs.shown.empty());

  dialogs.answers.push_back(AlertResponse{1, {}});
  EXPECT_EQ(askForMedia(AskingDocument{kBoard, false, "board", false}, true, true), false);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, kBoard);
  EXPECT_EQ(dialogs.shown[0].messageText, "允许 https://board.example 使用你的摄像头和麦克风吗？");
  EXPECT_EQ(dialogs.shown[0].defaultButton, 1u) << "the safe answer is the default";
  EXPECT_GT(dialogs.shown[0].acceptDelaySeconds, 0);
  EXPECT_EQ(askForMedia(AskingDocument{kBoard, false, "board", false}), false);
  EXPECT_EQ(dialogs.shown.size(), 1u) << "the answer is remembered";

  dialogs.answers.push_back(AlertResponse{0, {}});
  EXPECT_EQ(askForMedia(AskingDocument{"https://video.example", false, "video", false}), true);
  EXPECT_EQ(askForMedia(AskingDocument{"https://video.example", false, "video 2", false}), true);
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(config.frameMediaAnswers().size(), 3u);
  config.clearFrameMediaAnswers();
  askForMedia(AskingDocument{"https://video.example", false, "video", false});
  EXPECT_EQ(dialogs.shown.size(), 3u) << "asked again once the answers were cleared";
}

// A frame of another site offers a file only right after the member clicked in it, and its
// dialog says whose file it is; a dialog that did not follow the member's click saves nothing
// for a moment.
TEST_F(FramePowersHostTest, DownloadsOfAFrameNeedTheMembersClickInIt) {
  auto& dialogs = platform.dialogsFake;
  auto offer = [&](const char* referrer) {
    auto download = std::make_shared<FakeDownload>("notes.desktop", kCampusDocument, referrer);
    view->events.onDownloadRequested(download);
    return download;
  };
  EXPECT_TRUE(offer("https://board.example/")->cancelled);
  memberUses(kDefault, true);
  EXPECT_TRUE(offer("https://board.example/")->cancelled) << "a click on the campus is not one in it";
  EXPECT_TRUE(dialogs.saveDialogs.empty());

  memberUses(kBoard, false);
  view->click();
  EXPECT_FALSE(offer("https://board.example/")->cancelled);
  ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
  EXPECT_EQ(dialogs.saveDialogs[0].title, "存储 https://board.example 提供的文件");
  EXPECT_EQ(dialogs.saveDialogs[0].acceptDelaySeconds, 0) << "it followed the click";
  dialogs.answerSave("/home/user/notes");

  view->typedSinceClick = true;
  offer(kCampusDocument);
  ASSERT_EQ(dialogs.saveDialogs.size(), 2u);
  EXPECT_EQ(dialogs.saveDialogs[1].title, "存储下载的文件");
  EXPECT_GT(dialogs.saveDialogs[1].acceptDelaySeconds, 0) << "it appeared while the member typed";
}

// From a document's second dialog in quick succession on, the member can stop its dialogs;
// they then answer at once until another document asks.
TEST_F(FramePowersHostTest, ADialogFloodStopsOnTheMembersChoice) {
  auto& dialogs = platform.dialogsFake;
  const AskingDocument flood{kBoard, false, "flooding document", false};
  auto alert = [&](const AskingDocument& sender) {
    return view->events.onScriptDialog({ScriptDialogKind::Confirm, "again", "", sender});
  };
  dialogs.answers.push_back(AlertResponse{0, {}});
  alert(flood);
  EXPECT_TRUE(dialogs.shown.back().checkBoxLabel.empty()) << "the first dialog offers nothing";
  dialogs.answers.push_back(AlertResponse{0, {}, true});
  alert(flood);
  EXPECT_EQ(dialogs.shown.back().checkBoxLabel, "不再显示此网页的对话框");
  EXPECT_FALSE(alert(flood).confirmed);
  EXPECT_EQ(dialogs.shown.size(), 2u) << "stopped";

  dialogs.answers.push_back(AlertResponse{0, {}});
  EXPECT_TRUE(alert(AskingDocument{kBoard, false, "the board reloaded", false}).confirmed);
  platform.schedulerFake.advance(PageScriptDialogs::kFloodSeconds + 1);
  dialogs.answers.push_back(AlertResponse{0, {}});
  alert(AskingDocument{kBoard, false, "the board reloaded", false});
  EXPECT_TRUE(dialogs.shown.back().checkBoxLabel.empty()) << "a dialog now and then is no flood";
}

TEST_F(FramePowersHostTest, PrintingOnlyFromTheCampusTopOnTheMembersGesture) {
  struct Case {
    std::optional<AskingDocument> asker;
    bool printed;
  };
  const Case cases[] = {
      {AskingDocument{kDefault, true, "campus", true}, true},
      {AskingDocument{kDefault, true, "campus", false}, false},
      {AskingDocument{kDefault, false, "campus frame", true}, false},
      {AskingDocument{kBoard, false, "board", true}, false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view->events.decidePrint(PrintRequest{c.asker}), c.printed)
        << (c.asker ? c.asker->documentId : "nobody");
  }
}

}  // namespace
}  // namespace tilewick
