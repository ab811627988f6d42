#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev";

class CampusWebViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.loadView();
    view = platform.webViews.back();
  }
  void fail(int code, const std::string& description = "Could not connect") {
    view->events.onProvisionalLoadFailed(LoadFailure{code, description});
  }

  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  FakeWebView* view = nullptr;
};

TEST_F(CampusWebViewControllerTest, ConfiguresTheWebView) {
  EXPECT_EQ(view->configuration.userAgent,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
            "Gecko) Tilewick/7.1 Safari/605.1.15");
  EXPECT_EQ(view->configuration.messageHandlerName, "nativeApp");
  EXPECT_EQ(view->configuration.storageName, "tilewick");
  EXPECT_FALSE(view->configuration.developerExtras) << "no developer tools without the switch";
  EXPECT_TRUE(view->configuration.mediaPlaysWithoutGesture);
  EXPECT_EQ(view->loadingStatusText, "正在连接云端像素园区…");
  EXPECT_TRUE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->errorOverlayVisible);
}

TEST_F(CampusWebViewControllerTest, FirstLoadUsesTheSavedServerAndRoom) {
  config.setServerURL("http://127.0.0.1:8123/");
  config.setRoomID("Lobby");
  host.viewDidLoad();
  ASSERT_EQ(view->loads.size(), 1u);
  EXPECT_EQ(view->loads[0], "http://127.0.0.1:8123?room=Lobby");
  EXPECT_EQ(view->loadingStatusText, "正在连接 127.0.0.1 (room:Lobby)…");
}

TEST_F(CampusWebViewControllerTest, StatusTextNamesHostAndSavedRoom) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"https://a.example/?room=Other", "Lobby", "正在连接 a.example (room:Lobby)…"},
      {"campus?room=main", nullptr, "正在连接 云端园区 (room:main)…"},
  };
  for (const auto& [address, room, expected] : cases) {
    if (room) config.setRoomID(room); else platform.settings.remove(AppConfig::roomKey);
    host.loadCampus(*Url::parse(address));
    EXPECT_EQ(view->loadingStatusText, expected);
  }
}

TEST_F(CampusWebViewControllerTest, LoadingShowsTheLoadingOverlayAgain) {
  view->errorOverlayVisible = true;
  view->loadingOverlayVisible = false;
  view->loadingOverlayOpacity = 0;
  view->spinnerRunning = false;
  host.loadCampus(*Url::parse("https://a.example"));
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_TRUE(view->loadingOverlayVisible);
  EXPECT_EQ(view->loadingOverlayOpacity, 1.0);
  EXPECT_TRUE(view->spinnerRunning);
}

TEST_F(CampusWebViewControllerTest, PageCallTexts) {
  host.loadCampus(*Url::parse(kDefault));
  host.clickElementById("btnOpenJournal");
  host.clickElementById("btnBuilderToggle");
  host.syncMiniWindowState(true, false);
  host.setFullScreenState(true);
  host.setFullScreenState(false);
  ASSERT_EQ(view->scripts.size(), 5u);
  EXPECT_EQ(view->scripts[0],
            "(() => {\n  const el = document.getElementById('btnOpenJournal');\n  if (!el) "
            "return;\n  if ('btnOpenJournal' !== 'btnBuilderToggle') {\n    "
            "window.__closeAllModals?.('btnOpenJournal');\n  }\n  el.click();\n})();");
  EXPECT_NE(view->scripts[1].find("if ('btnBuilderToggle' !== 'btnBuilderToggle')"),
            std::string::npos);
  EXPECT_EQ(view->scripts[2], "window.__setNativeMiniWindow?.(true, false);");
  EXPECT_EQ(view->scripts[3], "window.__setMacOSFullScreen && window.__setMacOSFullScreen(true)");
  EXPECT_EQ(view->scripts[4], "window.__setMacOSFullScreen && window.__setMacOSFullScreen(false)");
}

// The engine's developer tools come only with TILEWICK_DEVELOPER_TOOLS=1, read from the
// client's environment when the view is built.
TEST(CampusWebViewControllerNoViewTest, DeveloperToolsOnlyWithTheExactSwitch) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"1", true},    {"", false},     {"0", false},   {"true", false},
      {"yes", false},        {" 1", false},  {"1\n", false}, {"11", false},
  };
  for (const auto& [value, enabled] : cases) {
    FakePlatform platform;
    if (value) platform.desktopFake.environment["TILEWICK_DEVELOPER_TOOLS"] = *value;
    AppConfig config{platform.settings, {kDefault, kFallback}};
    CampusWebViewController host{platform, config};
    host.loadView();
    ASSERT_EQ(platform.webViews.size(), 1u);
    EXPECT_EQ(platform.webViews.back()->configuration.developerExtras, enabled)
        << value.value_or("(unset)");
  }
}

TEST(CampusWebViewControllerNoViewTest, PageCallsBeforeTheViewExistDoNothing) {
  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  host.syncMiniWindowState(true, true);
  host.reloadCampus();
  EXPECT_TRUE(platform.webViews.empty());
}

TEST_F(CampusWebViewControllerTest, FallbackFlagResetsOnlyOnTheDefaultHost) {
  host.loadCampus(*Url::parse(std::string(kDefault) + "/?room=main"));
  fail(-1004);
  EXPECT_TRUE(host.triedFallbackHost());
  host.loadCampus(*Url::parse("https://other.example"));
  EXPECT_TRUE(host.triedFallbackHost()) << "another host leaves the flag";
  host.loadCampus(*Url::parse(std::string(kFallback) + "/x"));
  EXPECT_TRUE(host.triedFallbackHost());
  host.loadCampus(*Url::parse(std::string(kDefault) + "/again"));
  EXPECT_FALSE(host.triedFallbackHost());
}

TEST_F(CampusWebViewControllerTest, ReloadPrefersCurrentThenLastLoadedThenBuilt) {
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "?room=main");
  host.loadCampus(*Url::parse("https://a.example/first?room=x"));
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), "https://a.example/first?room=x");
  view->current = "https://a.example/elsewhere#here";
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), "https://a.example/elsewhere#here");
  view->current = "about:blank";  // what the engine shows for an address it refused
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), "https://a.example/elsewhere#here");
}

TEST_F(CampusWebViewControllerTest, FinishedLoadMarksReadyAndFadesTheOverlay) {
  int finished = 0;
  host.onPageFinished = [&] { ++finished; };
  view->errorOverlayVisible = true;
  view->events.onLoadFinished();
  EXPECT_TRUE(host.pageReady());
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_EQ(finished, 1);
  EXPECT_DOUBLE_EQ(view->fadeSeconds, 0.24);
  EXPECT_TRUE(view->loadingOverlayVisible) << "hidden only after the fade";
  view->finishFade();
  platform.schedulerFake.runPending();
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->spinnerRunning);
  host.loadCampus(*Url::parse("https://a.example"));
  fail(-1004);
  EXPECT_TRUE(host.pageReady()) << "never goes back";
}

TEST_F(CampusWebViewControllerTest, FailuresFallBackOnceThenShowTheError) {
  host.loadCampus(*Url::parse(std::string(kDefault) + "/campus?room=Lobby&map=hq#spot"));
  fail(kLoadCancelledCode);
  EXPECT_EQ(view->loads.size(), 1u) << "a superseded load changes nothing";
  EXPECT_TRUE(view->loadingOverlayVisible);

  fail(-1004);
  ASSERT_EQ(view->loads.size(), 2u);
  EXPECT_EQ(view->loads[1], std::string(kFallback) + "/campus?room=Lobby&map=hq#spot");
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_EQ(view->loadingStatusText, "正在连接 campus-fallback.example.dev (room:main)…");

  view->events.onProvisionalLoadFailed(
      LoadFailure{-1004, "Could not connect: Connection refused", LoadFailureKind::CannotConnect});
  EXPECT_EQ(view->loads.size(), 2u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->spinnerRunning);
  EXPECT_EQ(view->errorMessage, "无法连接到服务器，请检查网络连接和服务器地址。\n当前地址：" +
                                    std::string(kFallback) + "/campus?room=Lobby&map=hq#spot")
      << "the client's own words, not the engine's";
}

TEST_F(CampusWebViewControllerTest, CustomServerFailureShowsTheErrorAtOnce) {
  host.loadCampus(*Url::parse("https://custom.example/?room=main"));
  fail(-1003, "Host not found");
  EXPECT_EQ(view->loads.size(), 1u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_EQ(view->errorMessage, "页面载入失败，请重试。\n当前地址：https://custom.example/?room=main");
}

TEST_F(CampusWebViewControllerTest, RetryReloadsAndSwitchAsksForTheDialog) {
  int switches = 0;
  host.onSwitchServerRequested = [&] { ++switches; };
  host.loadCampus(*Url::parse("https://custom.example/"));
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.size(), 2u);
  view->events.onSwitchServerTapped();
  EXPECT_EQ(switches, 1);
}

TEST_F(CampusWebViewControllerTest, LinksStayInsideOnlyWithinACampusOrigin) {
  config.setServerURL("http://127.0.0.1:8123");
  struct Case {
    std::optional<std::string> url;
    NavigationType type;
    NavigationPolicy expected;
  };
  const Case cases[] = {
      {std::nullopt, NavigationType::LinkActivated, NavigationPolicy::Allow},
      // Forms, scripts and redirects keep the page in the view, wherever they lead.
      {"https://elsewhere.example/", NavigationType::FormSubmitted, NavigationPolicy::Allow},
      {"https://elsewhere.example/", NavigationType::Other, NavigationPolicy::Allow},
      // Saved, default and fallback server, and the https form of the saved http one.
      {"http://127.0.0.1:8123/room", NavigationType::LinkActivated, NavigationPolicy::Allow},
      {"https://127.0.0.1:8123/room", NavigationType::LinkActivated, NavigationPolicy::Allow},
      {"https://CAMPUS.example.test:443/x", NavigationType::LinkActivated, NavigationPolicy::Allow},
      {std::string(kFallback) + "/", NavigationType::LinkActivated, NavigationPolicy::Allow},
      // Same host, another port; same port, another host; unreadable: all foreign.
      {"https://campus.example.test:8443/x", NavigationType::LinkActivated, NavigationPolicy::Cancel},
      {"http://127.0.0.2:8123/", NavigationType::LinkActivated, NavigationPolicy::Cancel},
      {"http://127.0.0.1:8123/?a|b", NavigationType::LinkActivated, NavigationPolicy::Cancel},
      // Frames' own documents.
      {"about:blank", NavigationType::Other, NavigationPolicy::Allow},
      {"data:text/html,<p>x", NavigationType::Other, NavigationPolicy::Allow},
      {"blob:http://127.0.0.1:8123/5b1c", NavigationType::Other, NavigationPolicy::Allow},
      // Other applications' schemes never load in the view, however they are reached.
      {"mailto:someone@example.test", NavigationType::Other, NavigationPolicy::Cancel},
      {"file:///etc/passwd", NavigationType::LinkActivated, NavigationPolicy::Cancel},
      {"tilewick://open?room=x", NavigationType::Other, NavigationPolicy::Cancel},
      {"not an address", NavigationType::Other, NavigationPolicy::Cancel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view->events.decideNavigationPolicy(NavigationAction{c.url, c.type, true}),
              c.expected)
        << c.url.value_or("(none)");
  }
  EXPECT_EQ(platform.desktopFake.openedUrls,
            (std::vector<std::string>{"https://campus.example.test:8443/x", "http://127.0.0.2:8123/",
                                      "http://127.0.0.1:8123/?a|b"}))
      << "web addresses leave for the browser; no other application starts without a click";
}

// A new window never opens inside the client: its address leaves as a link would, an app link
// only for the member's own click and after asking.
TEST_F(CampusWebViewControllerTest, NewWindowsLeaveTheClient) {
  platform.desktopFake.schemeHandlers["mailto"] = {"mail.desktop", "Mail", {}};
  const std::string campusDocument = std::string(kDefault) + "/?room=main";
  auto newWindow = [&](std::optional<std::string> url, bool userGesture, bool redirect = false) {
    NavigationAction action{std::move(url), NavigationType::Other, userGesture, redirect,
                            campusDocument};
    view->events.onNewWindowRequested(action);
  };
  view->events.onMemberInteraction(MemberInteraction{kDefault, true, true});
  newWindow("https://elsewhere.example/new", false);
  newWindow("https://elsewhere.example/burst", false);
  newWindow(std::string(kDefault) + "/?room=main", true);
  newWindow(std::nullopt, true);
  newWindow("about:blank", true);
  newWindow("mailto:scripted@example.test", false);
  newWindow("mailto:redirected@example.test", true, true);
  platform.dialogsFake.answers.push_back(AlertResponse{0, {}});
  newWindow("mailto:team@example.test", true);
  platform.schedulerFake.runPending();
  EXPECT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_EQ(platform.desktopFake.openedUrls,
            (std::vector<std::string>{"https://elsewhere.example/new",
                                      std::string(kDefault) + "/?room=main",
                                      "mailto:team@example.test"}));
}

}  // namespace
}  // namespace tilewick

namespace tilewick {
namespace {

// Faults of the campus servers and of the page's process.
class PageFaultTest : public CampusWebViewControllerTest {
 protected:
  void failWith(LoadFailureKind kind, int status = 0) {
    view->events.onProvisionalLoadFailed(LoadFailure{1, "engine text", kind, status});
  }
  std::size_t loadsOf(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(
        view->loads.begin(), view->loads.end(),
        [&](const std::string& load) { return load.rfind(prefix, 0) == 0; }));
  }
};

TEST_F(PageFaultTest, EachFailureKindHasItsOwnMessage) {
  struct Case {
    LoadFailure failure;
    const char* expected;
  };
  const Case cases[] = {
      {{kLoadTimedOutCode, "The request timed out.", LoadFailureKind::TimedOut},
       "连接超时：服务器没有及时回应。"},
      {{1, "Could not connect", LoadFailureKind::CannotConnect},
       "无法连接到服务器，请检查网络连接和服务器地址。"},
      {{103, "Not allowed to use restricted network port", LoadFailureKind::AddressNotAllowed},
       "这个地址不允许访问（端口或协议被禁止），请换一个服务器地址。"},
      {{102, "Frame load interrupted", LoadFailureKind::ServerError, 503},
       "服务器出错（HTTP 503），请稍后重试。"},
      {{1, "Connection terminated unexpectedly", LoadFailureKind::CutOff},
       "服务器的回应中途中断，页面没有完整载入。"},
      {{42, "Something else", LoadFailureKind::Other}, "页面载入失败，请重试。"},
  };
  for (const Case& c : cases) {
    host.loadCampus(*Url::parse("https://custom.example/?room=main"));
    view->events.onProvisionalLoadFailed(c.failure);
    EXPECT_TRUE(view->errorOverlayVisible);
    EXPECT_EQ(view->errorMessage,
              std::string(c.expected) + "\n当前地址：https://custom.example/?room=main");
  }
}

TEST_F(PageFaultTest, AServerErrorFromACampusServerIsAFailedLoad) {
  config.setServerURL("https://custom.example");
  struct Case {
    const char* url;
    int status;
    NavigationPolicy expected;
  };
  const Case cases[] = {
      {"https://campus.example.test/?room=main", 503, NavigationPolicy::Cancel},
      {"https://campus-fallback.example.dev/", 502, NavigationPolicy::Cancel},
      {"https://custom.example/x", 500, NavigationPolicy::Cancel},
      {"https://custom.example/x", 599, NavigationPolicy::Cancel},
      {"https://custom.example/x", 404, NavigationPolicy::Allow},
      {"https://custom.example/x", 200, NavigationPolicy::Allow},
      {"https://elsewhere.example/", 503, NavigationPolicy::Allow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view->events.decideMainDocumentResponse(MainDocumentResponse{c.url, c.status}),
              c.expected)
        << c.url << " " << c.status;
  }
}

TEST_F(PageFaultTest, ACutOffAnswerTakesTheFailedLoadPath) {
  host.loadCampus(*Url::parse(std::string(kDefault) + "/?room=main"));
  view->events.onCommittedLoadFailed(LoadFailure{1, "", LoadFailureKind::CutOff});
  EXPECT_EQ(view->loads.back(), std::string(kFallback) + "/?room=main") << "the fallback is asked";
  view->events.onCommittedLoadFailed(LoadFailure{1, "", LoadFailureKind::Cancelled});
  EXPECT_FALSE(view->errorOverlayVisible) << "a superseded load is no failure";
  view->events.onCommittedLoadFailed(LoadFailure{1, "", LoadFailureKind::CutOff});
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible) << "no spinner left turning";
}

TEST(PageFaultSameHostTest, TheFallbackIsTriedOncePerLoadWhateverTheHosts) {
  FakePlatform platform;
  AppConfig config{platform.settings, {"http://127.0.0.1:27814", "http://127.0.0.1:27815"}};
  CampusWebViewController host{platform, config};
  host.loadView();
  host.viewDidLoad();
  FakeWebView& view = *platform.webViews.back();
  for (int failure = 0; failure < 5; ++failure) {
    view.events.onProvisionalLoadFailed(LoadFailure{1, "", LoadFailureKind::CannotConnect});
  }
  EXPECT_EQ(view.loads, (std::vector<std::string>{"http://127.0.0.1:27814?room=main",
                                                  "http://127.0.0.1:27815?room=main"}));
  EXPECT_TRUE(view.errorOverlayVisible);

  // Both down, then the default server comes back: the retry asks it first.
  view.current = "http://127.0.0.1:27815?room=main";
  view.events.onRetryTapped();
  EXPECT_EQ(view.loads.back(), "http://127.0.0.1:27814?room=main");
  view.events.onProvisionalLoadFailed(LoadFailure{1, "", LoadFailureKind::CannotConnect});
  EXPECT_EQ(view.loads.back(), "http://127.0.0.1:27815?room=main") << "then the fallback once more";
  view.events.onProvisionalLoadFailed(LoadFailure{1, "", LoadFailureKind::CannotConnect});
  EXPECT_EQ(view.loads.size(), 4u);
}

TEST_F(PageFaultTest, RetryAfterAFailedFallbackStartsFromTheSavedServer) {
  host.viewDidLoad();
  failWith(LoadFailureKind::CannotConnect);
  failWith(LoadFailureKind::ServerError, 502);
  ASSERT_TRUE(view->errorOverlayVisible);
  EXPECT_NE(view->errorMessage.find("HTTP 502"), std::string::npos);
  view->current = std::string(kFallback) + "?room=main";
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "?room=main");
  view->events.onLoadFinished();
  EXPECT_EQ(loadsOf(kFallback), 1u);

  // A retry on a custom server reloads that server.
  host.loadCampus(*Url::parse("https://custom.example/?room=main"));
  failWith(LoadFailureKind::CannotConnect);
  view->current = "https://custom.example/?room=main";
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.back(), "https://custom.example/?room=main");
}

// A server that sends the start of the page and then nothing (an overloaded proxy) fails the
// load once it has made no progress for the timeout: the fallback once, then the error cover.
TEST_F(PageFaultTest, ALoadThatStopsMakingProgressFailsLikeAnyOther) {
  FakeScheduler& clock = platform.schedulerFake;
  const double timeout = CampusWebViewController::kLoadTimeoutSeconds;
  host.viewDidLoad();
  for (int part = 0; part < 5; ++part) {
    clock.advance(timeout - 1);
    view->events.onLoadProgress();
  }
  EXPECT_EQ(view->stops, 0) << "a slow load that keeps coming is no failure";
  clock.advance(timeout - 0.5);
  EXPECT_EQ(view->loads.size(), 1u);
  clock.advance(1);
  EXPECT_EQ(view->history.back(), "load " + std::string(kFallback) + "?room=main");
  EXPECT_EQ(view->history.end()[-2], "stop") << "the stalled load ends before the next starts";
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_EQ(view->loadingStatusText, "正在连接 campus-fallback.example.dev (room:main)…");

  view->events.onLoadProgress();
  clock.advance(timeout);
  EXPECT_EQ(view->stops, 2);
  EXPECT_EQ(view->loads.size(), 2u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_EQ(view->errorMessage, "连接超时：服务器没有及时回应。\n当前地址：" +
                                    std::string(kFallback) + "?room=main");
  clock.advance(3 * timeout);
  EXPECT_EQ(view->stops, 2) << "a failed load is watched no longer";
}

// Only the client's load under way is watched, and each load gets the whole timeout.
TEST_F(PageFaultTest, TheTimeoutCountsFromTheLastLoadsStartOrProgress) {
  FakeScheduler& clock = platform.schedulerFake;
  const double timeout = CampusWebViewController::kLoadTimeoutSeconds;
  host.viewDidLoad();
  clock.advance(timeout - 1);
  view->events.onLoadFinished();
  clock.advance(3 * timeout);
  EXPECT_EQ(view->stops, 0) << "a finished page is never given up";

  host.loadCampus(*Url::parse("https://custom.example/?room=a"));
  clock.advance(timeout - 1);
  view->events.onProvisionalLoadFailed(LoadFailure{kLoadCancelledCode, "", LoadFailureKind::Cancelled});
  host.loadCampus(*Url::parse("https://custom.example/?room=b"));
  clock.advance(timeout - 1);
  EXPECT_EQ(view->stops, 0);
  clock.advance(1.5);
  EXPECT_EQ(view->stops, 1);
  EXPECT_EQ(view->loads.size(), 3u) << "no fallback for a custom server";
  EXPECT_TRUE(view->errorOverlayVisible);

  // A page process that keeps dying ends the load with its own message, not a timeout's.
  host.reloadCampus();
  view->events.onWebProcessTerminated();
  clock.advance(1);
  view->events.onWebProcessTerminated();
  ASSERT_EQ(view->errorMessage.rfind(kWebProcessDiedText, 0), 0u);
  clock.advance(2 * timeout);
  EXPECT_EQ(view->errorMessage.rfind(kWebProcessDiedText, 0), 0u);
  EXPECT_EQ(view->stops, 1);
}

TEST_F(PageFaultTest, ADeadPageProcessReloadsOnceThenShowsTheError) {
  host.viewDidLoad();
  view->events.onLoadFinished();
  view->current = std::string(kDefault) + "/?room=main&map=hq";
  view->events.onWebProcessTerminated();
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "/?room=main&map=hq") << "at once";
  EXPECT_TRUE(view->loadingOverlayVisible);
  view->events.onLoadFinished();

  platform.schedulerFake.advance(CampusWebViewController::kWebProcessRestartWindowSeconds + 1);
  view->events.onWebProcessTerminated();
  EXPECT_EQ(view->loads.size(), 3u) << "a death long after the last one reloads again";
  EXPECT_FALSE(view->errorOverlayVisible);

  platform.schedulerFake.advance(2);
  view->events.onWebProcessTerminated();
  EXPECT_EQ(view->loads.size(), 3u) << "no restart loop";
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_EQ(view->errorMessage.rfind(kWebProcessDiedText, 0), 0u);
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.size(), 4u) << "the member's retry loads the page again";
}

LoadFailure certificateFailure(std::optional<std::string> url, CertificateProblem problem) {
  LoadFailure failure;
  failure.description = "engine text";
  failure.kind = LoadFailureKind::CertificateRejected;
  failure.url = std::move(url);
  failure.certificateProblem = problem;
  return failure;
}

TEST_F(PageFaultTest, ACertificateFailureNamesTheHostAndTheReason) {
  struct Case {
    std::optional<std::string> url;
    CertificateProblem problem;
    const char* expected;
  };
  const Case cases[] = {
      {"https://custom.example/?room=main", CertificateProblem::UnknownIssuer,
       "服务器 custom.example 的安全证书无效：证书不是由受信任的机构签发的。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Expired,
       "服务器 custom.example 的安全证书无效：证书已过期。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::NotYetValid,
       "服务器 custom.example 的安全证书无效：证书尚未生效。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::WrongHost,
       "服务器 custom.example 的安全证书无效：证书不属于这个地址。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Revoked,
       "服务器 custom.example 的安全证书无效：证书已被吊销。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Insecure,
       "服务器 custom.example 的安全证书无效：证书使用了不安全的算法。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Other,
       "服务器 custom.example 的安全证书无效：证书无法验证。连接不安全，已停止载入。"},
      // The host as the member would type it; the port is not part of the name.
      {"https://Custom.Example:8443/", CertificateProblem::Expired,
       "服务器 custom.example 的安全证书无效：证书已过期。连接不安全，已停止载入。"},
      {"https://127.0.0.1:27816/?room=main", CertificateProblem::UnknownIssuer,
       "服务器 127.0.0.1 的安全证书无效：证书不是由受信任的机构签发的。连接不安全，已停止载入。"},
      // Without an address the engine named, the text still says what went wrong.
      {std::nullopt, CertificateProblem::Revoked,
       "服务器的安全证书无效：证书已被吊销。连接不安全，已停止载入。"},
      {"not an address", CertificateProblem::Other,
       "服务器的安全证书无效：证书无法验证。连接不安全，已停止载入。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadFailureText(certificateFailure(c.url, c.problem)), c.expected)
        << c.url.value_or("(no address)");
  }

  // On the cover, the address of the load follows as for every failure.
  host.loadCampus(*Url::parse("https://custom.example/?room=main"));
  view->events.onProvisionalLoadFailed(
      certificateFailure("https://custom.example/?room=main", CertificateProblem::Expired));
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_EQ(view->errorMessage,
            "服务器 custom.example 的安全证书无效：证书已过期。连接不安全，已停止载入。"
            "\n当前地址：https://custom.example/?room=main");
}

// The fallback may be served over plain http: a campus whose certificate is refused must not
// be swapped for it, neither at once nor on the member's retry.
TEST_F(PageFaultTest, ACertificateFailureOnTheDefaultServerDoesNotFallBack) {
  host.viewDidLoad();
  const std::string address = std::string(kDefault) + "?room=main";
  ASSERT_EQ(view->loads, std::vector<std::string>{address});
  view->events.onProvisionalLoadFailed(
      certificateFailure(address, CertificateProblem::UnknownIssuer));
  EXPECT_EQ(view->loads.size(), 1u) << "the fallback is not loaded";
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->spinnerRunning);
  EXPECT_EQ(view->errorMessage,
            "服务器 campus.example.test 的安全证书无效：证书不是由受信任的机构签发的。"
            "连接不安全，已停止载入。\n当前地址：" + address);

  view->current = address;
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.back(), address) << "the retry asks the same server";
  view->events.onProvisionalLoadFailed(certificateFailure(address, CertificateProblem::Expired));
  EXPECT_EQ(loadsOf(kFallback), 0u);
  EXPECT_NE(view->errorMessage.find("证书已过期"), std::string::npos);

  // Another kind of failure on the same server still falls back, as before.
  view->events.onRetryTapped();
  failWith(LoadFailureKind::CannotConnect);
  EXPECT_EQ(loadsOf(kFallback), 1u);
}

}  // namespace
}  // namespace tilewick
