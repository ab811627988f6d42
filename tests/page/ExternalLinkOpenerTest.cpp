/*
 * Drives the external link opener against fake desktop, dialog, scheduler and settings objects. A
 * link to another application is weighed against the desktop's handler for its scheme, whether the
 * member clicked, the origin of the requesting document and the permissions kept in the config.
 * Questions run only when the fake scheduler runs its pending work, and at most one is on screen
 * at a time. Web addresses go to the browser, and scripted ones at most once a second. Each test
 * gets a fresh fixture, so nothing is remembered between tests.
 */
#include "page/ExternalLinkOpener.h"

#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace tilewick {
namespace {

using Texts = std::vector<std::string>;

// A handler is a desktop entry, a shown name and the MIME types it claims; kFileManager claims
// directory and archive types and stands for a handler that shows local files.
const LinkSchemeHandler kZoom{"zoom.desktop", "Zoom", {"x-scheme-handler/zoommtg"}};
const LinkSchemeHandler kMail{"thunderbird.desktop", "Thunderbird",
                              {"message/rfc822", "x-scheme-handler/mailto"}};
const LinkSchemeHandler kFileManager{"org.gnome.Nautilus.desktop", "Files",
                                     {"inode/directory", "application/zip"}};

// The button is the index of the pressed button (0 opens, 1 cancels in the link question) or
// nullopt for a closed window; ticked is the state of the "always" box.
AlertResponse answer(std::optional<std::size_t> button, bool ticked = false) {
  AlertResponse response;
  response.button = button;
  response.checkBoxTicked = ticked;
  return response;
}

class ExternalLinkOpenerTest : public ::testing::Test {
 protected:
  ExternalLinkOpenerTest() {
    // Only these two schemes have handlers unless a test adds more; any other scheme has none.
    desktop.schemeHandlers = {{"zoommtg", kZoom}, {"mailto", kMail}};
  }

  // What the member sees after the main loop has run.
  void settle() { scheduler.runPending(); }

  FakeDesktop desktop;
  FakeDialogs dialogs;
  FakeScheduler scheduler;
  FakeSettingsStore store;
  // Members are built in declaration order, so store, config, campusOrigins and requesters must
  // stay above the documents and the opener that use them. Both config origins count as campus, so
  // campus and fallbackCampus are campus top documents and board is another site's top document.
  AppConfig config{store, {"https://campus.example.test", "https://fallback.example.dev"}};
  CampusOrigins campusOrigins{config};
  FrameRequesters requesters{campusOrigins};
  const RequestingDocument campus = requesters.fromOrigin("https://campus.example.test", true);
  const RequestingDocument fallbackCampus =
      requesters.fromOrigin("https://fallback.example.dev", true);
  const RequestingDocument board = requesters.fromOrigin("https://board.example", false);
  // Held by pointer so a test can destroy the opener while its question is still waiting on the
  // scheduler.
  std::unique_ptr<ExternalLinkOpener> opener =
      std::make_unique<ExternalLinkOpener>(desktop, dialogs, scheduler, config);
};

TEST_F(ExternalLinkOpenerTest, LinksThatNeverLeaveEvenWithAHandlerAndPermission) {
  const char* const links[] = {
      "file:///etc/passwd", "FILE:///home", "javascript:alert(1)", "data:text/html,x",
      "blob:https://campus.example.test/1", "about:blank", "tilewick://open?room=x",
      "TileWick://open", "http://elsewhere.example/", "https://elsewhere.example/",
      // No handler, or one that shows local files (a file manager).
      "steam://run/1", "smb://server/share", "trash:///", "sftp://host/",
      // No scheme at all.
      "", ":nothing", "no scheme here", "/path:with-colon", "zoom mtg://x"};
  // Handlers for the blocked schemes, together with the stored permissions below, must still not
  // let any of these links out.
  for (const char* scheme : {"file", "javascript", "data", "blob", "about", "tilewick", "http",
                             "https", "zoom mtg"}) {
    desktop.schemeHandlers[scheme] = kZoom;
  }
  desktop.schemeHandlers["smb"] = kFileManager;
  desktop.schemeHandlers["sftp"] = kFileManager;
  // This handler's only type names the file scheme handler in mixed case; trash is also listed as
  // allowed, yet must stay unopened.
  desktop.schemeHandlers["trash"] = {"opener.desktop", "Opener", {"X-Scheme-Handler/File"}};
  // The stored value is a semicolon-separated list of bare schemes; steam is allowed here but has
  // no handler.
  store.write(AppConfig::allowedLinkSchemesKey, "file;javascript;tilewick;http;smb;trash;steam;");
  for (const char* link : links) opener->openAppLink(link, true, campus);
  settle();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(desktop.openedUrls.empty());
}

TEST_F(ExternalLinkOpenerTest, OnlyTheMembersOwnClickLeaves) {
  config.allowAppLink("mailto", "https://campus.example.test");
  opener->openAppLink("zoommtg://zoom.us/join?confno=1", false, campus);
  opener->openAppLink("mailto:team@example.test", false, campus);
  settle();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(desktop.openedUrls.empty());
  // With the click and a remembered permission the link opens at once, before any settle, because
  // no question is needed.
  opener->openAppLink("mailto:team@example.test", true, campus);
  EXPECT_EQ(desktop.openedUrls, Texts{"mailto:team@example.test"}) << "allowed for good";
}

TEST_F(ExternalLinkOpenerTest, AsksOnceAndRemembersWhenTicked) {
  // A mixed-case scheme with & and | in it: the permission is remembered under the lowercase
  // scheme, while the link is shown and opened exactly as given.
  const std::string link = "ZoomMtg://zoom.us/join?confno=123&pwd=a|b";
  opener->openAppLink(link, true, campus);
  EXPECT_TRUE(dialogs.shown.empty()) << "asked after the navigation was answered";
  // The fake dialog takes queued answers in order; this one presses the first button with the box
  // ticked.
  dialogs.answers.push_back(answer(0, true));
  settle();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const AlertDescription& question = dialogs.shown[0];
  EXPECT_EQ(question.title, "Tilewick");
  EXPECT_EQ(question.messageText, "要在“Zoom”中打开此链接吗？");
  EXPECT_EQ(question.informativeText, link);
  EXPECT_EQ(question.buttons, (Texts{"打开", "取消"}));
  // The default and cancel button is "cancel" at index 1, so confirming without choosing declines.
  EXPECT_EQ(question.defaultButton, 1u);
  EXPECT_EQ(question.cancelButton, std::optional<std::size_t>(1));
  EXPECT_EQ(question.checkBoxLabel, "始终允许用此应用打开 zoommtg: 链接");
  EXPECT_EQ(desktop.openedUrls, Texts{link});
  const std::vector<AllowedAppLink> remembered{{"zoommtg", "https://campus.example.test"}};
  EXPECT_EQ(config.allowedAppLinks(), remembered);
  EXPECT_EQ(question.acceptDelaySeconds, ExternalLinkOpener::kQuestionAcceptDelaySeconds);

  // The remembered scheme and origin pair lets a later link of the same scheme from the same
  // campus open without a question.
  opener->openAppLink("zoommtg://zoom.us/join?confno=456", true, campus);
  settle();
  EXPECT_EQ(dialogs.shown.size(), 1u) << "not asked again";
  EXPECT_EQ(desktop.openedUrls.back(), "zoommtg://zoom.us/join?confno=456");

  opener->openAppLink("mailto:team@example.test", true, campus);
  settle();
  EXPECT_EQ(dialogs.shown.size(), 2u) << "another scheme is asked about";
}

TEST_F(ExternalLinkOpenerTest, AnswersOtherThanOpenForGood) {
  struct Case {
    AlertResponse response;
    bool opened;
  };
  const Case cases[] = {
      {answer(1, true), false},             // cancelled with the box ticked
      {answer(std::nullopt, true), false},  // window closed
      {answer(0, false), true},             // opened this once
  };
  for (const Case& c : cases) {
    // Each case clears what the previous one recorded; the allowed links must stay empty, or a
    // later case would open without asking.
    desktop.openedUrls.clear();
    dialogs.shown.clear();
    dialogs.answers.push_back(c.response);
    opener->openAppLink("mailto:team@example.test", true, campus);
    settle();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(desktop.openedUrls.size(), c.opened ? 1u : 0u);
    EXPECT_TRUE(config.allowedAppLinks().empty()) << "nothing remembered";
  }
}

TEST_F(ExternalLinkOpenerTest, OneQuestionAtATime) {
  opener->openAppLink("zoommtg://zoom.us/join?confno=1", true, campus);
  opener->openAppLink("mailto:a@example.test", true, campus);
  // The whileRunning hook runs while the question is on screen, so this third link arrives during
  // the question.
  dialogs.whileRunning = [&] { opener->openAppLink("zoommtg://zoom.us/join?confno=2", true, campus); };
  dialogs.answers.push_back(answer(0));
  // Two links queued before settling and one arriving mid-question yield a single question; the
  // others are dropped rather than queued, as the later click on mailto asks anew.
  settle();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(desktop.openedUrls, Texts{"zoommtg://zoom.us/join?confno=1"});
  dialogs.whileRunning = nullptr;
  opener->openAppLink("mailto:a@example.test", true, campus);
  settle();
  EXPECT_EQ(dialogs.shown.size(), 2u) << "the next click asks again";
}

TEST_F(ExternalLinkOpenerTest, NotOpenedWhenTheHandlerChangedDuringTheQuestion) {
  // The handler is looked up again after the answer; turning into one that shows local files means
  // the link does not open and the tick is not remembered.
  dialogs.whileRunning = [&] { desktop.schemeHandlers["zoommtg"] = kFileManager; };
  dialogs.answers.push_back(answer(0, true));
  opener->openAppLink("zoommtg://zoom.us/join?confno=1", true, campus);
  settle();
  EXPECT_TRUE(desktop.openedUrls.empty());
  EXPECT_TRUE(config.allowedAppLinks().empty());
}

TEST_F(ExternalLinkOpenerTest, ALongLinkIsCutInTheQuestion) {
  // 5000 extra characters exceed kShownLinkLength, so the question shows the first
  // kShownLinkLength bytes followed by an ellipsis.
  const std::string link = "mailto:a@example.test?body=" + std::string(5000, 'x');
  dialogs.answers.push_back(answer(0));
  opener->openAppLink(link, true, campus);
  settle();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const std::string& shown = dialogs.shown[0].informativeText;
  EXPECT_EQ(shown, link.substr(0, ExternalLinkOpener::kShownLinkLength) + "…");
  EXPECT_EQ(desktop.openedUrls, Texts{link}) << "the whole link is opened";
}

TEST_F(ExternalLinkOpenerTest, AQuestionDueAfterTheOpenerWentAwayIsNotAsked) {
  opener->openAppLink("zoommtg://zoom.us/join?confno=1", true, campus);
  // The queued question must not outlive the opener: once it is destroyed, running the scheduler
  // shows and opens nothing.
  opener.reset();
  settle();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(desktop.openedUrls.empty());
}

TEST_F(ExternalLinkOpenerTest, ScriptedBurstsOpenTheBrowserOncePerSecond) {
  for (int i = 0; i < 10; ++i) {
    opener->openWebAddress("https://a.example/" + std::to_string(i), false);
  }
  // Ten scripted addresses at the same moment: only the first reaches the browser.
  EXPECT_EQ(desktop.openedUrls, Texts{"https://a.example/0"});
  // At 0.999 seconds after the first one, a scripted address is still refused.
  scheduler.advance(0.999);
  opener->openWebAddress("https://a.example/late", false);
  EXPECT_EQ(desktop.openedUrls.size(), 1u);
  opener->openWebAddress("https://a.example/clicked", true);
  EXPECT_EQ(desktop.openedUrls.back(), "https://a.example/clicked") << "a click always opens";
  scheduler.advance(1);
  // An upper-case HTTP scheme counts as a web address; the scripted one right after it, at the
  // same moment, is refused.
  opener->openWebAddress("HTTP://a.example/upper", false);
  opener->openWebAddress("http://a.example/again", false);
  EXPECT_EQ(desktop.openedUrls,
            (Texts{"https://a.example/0", "https://a.example/clicked", "HTTP://a.example/upper"}));
}

TEST_F(ExternalLinkOpenerTest, OnlyWebAddressesGoToTheBrowser) {
  // Only http and https with their colon reach the browser; "https//missing-colon" has no scheme
  // at all.
  const char* const links[] = {"mailto:a@example.test", "javascript:alert(1)", "file:///etc",
                               "zoommtg://x", "", "https//missing-colon"};
  for (const char* link : links) opener->openWebAddress(link, true);
  EXPECT_TRUE(desktop.openedUrls.empty());
  // Beyond the scheme the address is not checked, so characters the parser rejects still pass
  // through.
  opener->openWebAddress("https://a.example/?a|b%zz", true);
  EXPECT_EQ(desktop.openedUrls, Texts{"https://a.example/?a|b%zz"})
      << "an address the parser cannot read still goes to the browser";
}

// A page that is not the campus is named, asked every time and never allowed for good; what
// the member allowed a campus is allowed to that campus origin only (a bare scheme, kept from
// before origins were recorded, to every campus origin).
TEST_F(ExternalLinkOpenerTest, AFrameOfAnotherSiteIsNamedAndNeverAllowedForGood) {
  // Both queued answers open with the box ticked, yet for board the tick has no effect.
  dialogs.answers = {answer(0, true), answer(0, true)};
  opener->openAppLink("zoommtg://zoom.us/join?confno=1", true, board);
  settle();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const AlertDescription& question = dialogs.shown[0];
  EXPECT_EQ(question.title, "https://board.example");
  EXPECT_EQ(question.messageText, "https://board.example 上的网页要在“Zoom”中打开此链接，要打开吗？");
  EXPECT_EQ(question.checkBoxLabel, "") << "no \"always\" for it";
  EXPECT_GT(question.acceptDelaySeconds, 0);
  EXPECT_EQ(desktop.openedUrls.size(), 1u);
  EXPECT_TRUE(config.allowedAppLinks().empty());

  // Allowed for the default campus origin only, which neither board nor fallbackCampus shares.
  config.allowAppLink("zoommtg", "https://campus.example.test");
  opener->openAppLink("zoommtg://zoom.us/join?confno=2", true, board);
  opener->openAppLink("zoommtg://zoom.us/join?confno=3", true, campus);
  settle();
  EXPECT_EQ(dialogs.shown.size(), 2u) << "the frame is asked again, the campus is not";
  opener->openAppLink("zoommtg://zoom.us/join?confno=4", true, fallbackCampus);
  settle();
  EXPECT_EQ(dialogs.shown.size(), 3u) << "allowed for one campus origin only";

  dialogs.shown.clear();
  // A bare scheme written straight into the stored list, without any origin.
  store.write(AppConfig::allowedLinkSchemesKey, "zoommtg;");
  opener->openAppLink("zoommtg://zoom.us/join?confno=5", true, fallbackCampus);
  // An empty RequestingDocument is refused without a question, so the last opened link is still
  // confno=5.
  opener->openAppLink("zoommtg://zoom.us/join?confno=6", true, RequestingDocument{});
  settle();
  EXPECT_TRUE(dialogs.shown.empty()) << "a bare scheme holds for the campus; nobody asks for nobody";
  EXPECT_EQ(desktop.openedUrls.back(), "zoommtg://zoom.us/join?confno=5");
}

}  // namespace
}  // namespace tilewick
