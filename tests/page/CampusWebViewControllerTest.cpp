/*
 * Tests of the campus page host, run against a fake platform: how it sets up the web view, builds
 * and reloads campus addresses, shows the loading and error overlays, tries the fallback server at
 * most once per load, watches loads for stalls and dead page processes, and dispatches the page's
 * script messages. Most tests use PageLoadFixture or PageHostFixture, which supply `platform`,
 * `config`, `host`, `view` and helpers such as fail, failWith, post and snapshot. StartedOnServers
 * and the no-view and no-window tests build their own. The tests drive the controller through
 * `view->events` callbacks and the fake scheduler, then check what the fake view recorded: loads,
 * scripts, stops, history and overlay flags.
 */
#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"
#include "page/LoadFailureTexts.h"
#include "page/PageHostFixture.h"
#include "page/PageLoadFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {
namespace {

// The fixtures' first load is expected to go to kDefault and its fallback load to kFallback, so
// these two addresses must match the servers the fixtures' config is built with.
constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev";

using CampusWebViewControllerTest = PageLoadFixture;
// Faults of the campus servers and of the page's process.
using PageFaultTest = PageLoadFixture;
// The page's messages, as the page host carries them out.
using PageBridgeTest = PageHostFixture;

// ---- Life cycle

TEST_F(CampusWebViewControllerTest, ConfiguresTheWebView) {
  // The user agent is compared in full, so any change to its tokens, including the client's
  // version, must be made here too.
  EXPECT_EQ(view->configuration.userAgent,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
            "Gecko) Tilewick/7.1 Safari/605.1.15");
  EXPECT_EQ(view->configuration.messageHandlerName, "nativeApp");
  EXPECT_EQ(view->configuration.storageName, "tilewick");
  EXPECT_FALSE(view->configuration.developerExtras) << "no developer tools without the switch";
  EXPECT_TRUE(view->configuration.mediaPlaysWithoutGesture);
  // The generic connecting text and the visible loading overlay are already set once the view is
  // built, before any load has started.
  EXPECT_EQ(view->loadingStatusText, "正在连接云端像素园区…");
  EXPECT_TRUE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->errorOverlayVisible);
}

TEST_F(CampusWebViewControllerTest, FirstLoadUsesTheSavedServerAndRoom) {
  config.setServerURL("http://127.0.0.1:8123/");
  config.setRoomID("Lobby");
  host.startFirstLoad();
  ASSERT_EQ(view->loads.size(), 1u);
  EXPECT_EQ(view->loads[0], "http://127.0.0.1:8123?room=Lobby");
  EXPECT_EQ(view->loadingStatusText, "正在连接 127.0.0.1 (room:Lobby)…");
}

TEST_F(CampusWebViewControllerTest, StatusTextNamesHostAndSavedRoom) {
  // The room in the status text comes from the saved setting, not from the address: the first case
  // loads room=Other but shows Lobby. An address with no host, as in the second case, gets a
  // generic place name instead of a host.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"https://a.example/?room=Other", "Lobby", "正在连接 a.example (room:Lobby)…"},
      {"campus?room=main", nullptr, "正在连接 云端园区 (room:main)…"},
  };
  for (const auto& [address, room, expected] : cases) {
    // Removing the key, rather than saving an empty room, tests the case where no room was ever
    // saved.
    if (room) config.setRoomID(room); else platform.settings.remove(AppConfig::roomKey);
    host.loadCampus(*Url::parse(address));
    EXPECT_EQ(view->loadingStatusText, expected);
  }
}

// Every overlay field starts in its "finished" state, so the test proves that loadCampus resets
// each one: the error cover is hidden, and the loading cover is shown at full opacity with the
// spinner turning.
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

// Each page call becomes one script string. The order of the five calls fixes the index of each
// script checked below.
TEST_F(CampusWebViewControllerTest, PageCallTexts) {
  host.loadCampus(*Url::parse(kDefault));
  host.clickElementById("btnOpenJournal");
  host.clickElementById("btnBuilderToggle");
  host.syncMiniWindowState(true, false);
  host.setFullScreenState(true);
  host.setFullScreenState(false);
  ASSERT_EQ(view->scripts.size(), 5u);
  // The id is written into the script twice. The script itself compares it with
  // 'btnBuilderToggle', so every other button first closes the open modals before it is clicked.
  EXPECT_EQ(view->scripts[0],
            "(() => {\n  const el = document.getElementById('btnOpenJournal');\n  if (!el) "
            "return;\n  if ('btnOpenJournal' !== 'btnBuilderToggle') {\n    "
            "window.__closeAllModals?.('btnOpenJournal');\n  }\n  el.click();\n})();");
  // For the builder toggle the inlined comparison is false, so in the page its click leaves modals
  // open.
  EXPECT_NE(view->scripts[1].find("if ('btnBuilderToggle' !== 'btnBuilderToggle')"),
            std::string::npos);
  EXPECT_EQ(view->scripts[2], "window.__setNativeMiniWindow?.(true, false);");
  // Full screen uses an `&&` guard where the mini-window call uses `?.`, and both texts are
  // matched exactly.
  EXPECT_EQ(view->scripts[3], "window.__setMacOSFullScreen && window.__setMacOSFullScreen(true)");
  EXPECT_EQ(view->scripts[4], "window.__setMacOSFullScreen && window.__setMacOSFullScreen(false)");
}

// Without buildWebView there is no view. The page call and the reload must return without creating
// one, which leaves platform.webViews empty.
TEST(CampusWebViewControllerNoViewTest, PageCallsBeforeTheViewExistDoNothing) {
  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  host.syncMiniWindowState(true, true);
  host.reloadCampus();
  EXPECT_TRUE(platform.webViews.empty());
}

// A failure on the default host sets the flag, and loads of other hosts or of the fallback keep
// it. Only a new load of the default host clears it, which re-arms the fallback for that load.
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

// With nothing loaded yet, the address is built from config: the default server plus "?room=main".
// After that the last loaded address is used, and then the view's current address once it has one.
TEST_F(CampusWebViewControllerTest, ReloadPrefersCurrentThenLastLoadedThenBuilt) {
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "?room=main");
  host.loadCampus(*Url::parse("https://a.example/first?room=x"));
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), "https://a.example/first?room=x");
  view->current = "https://a.example/elsewhere#here";
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), "https://a.example/elsewhere#here");
  // "about:blank" is not taken as the current address, so the reload repeats the address the
  // previous reload used.
  view->current = "about:blank";  // what the engine shows for an address it refused
  host.reloadCampus();
  EXPECT_EQ(view->loads.back(), "https://a.example/elsewhere#here");
}

// A finished load marks the page ready, hides the error cover and calls onPageFinished once. The
// loading cover fades over 0.24 seconds.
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
  // The cover is hidden only once the fade completes and the scheduled step runs, so both calls
  // are needed before the checks below.
  view->finishFade();
  platform.schedulerFake.runPending();
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->spinnerRunning);
  host.loadCampus(*Url::parse("https://a.example"));
  fail(-1004);
  // pageReady stays true after a later failed load.
  EXPECT_TRUE(host.pageReady()) << "never goes back";
}

TEST_F(CampusWebViewControllerTest, FailuresFallBackOnceThenShowTheError) {
  // The path, query and fragment are kept so the fallback load below can be checked for carrying
  // them over unchanged.
  host.loadCampus(*Url::parse(std::string(kDefault) + "/campus?room=Lobby&map=hq#spot"));
  // A cancelled load was replaced by another one, so it neither falls back nor shows an error.
  fail(kLoadCancelledCode);
  EXPECT_EQ(view->loads.size(), 1u) << "a superseded load changes nothing";
  EXPECT_TRUE(view->loadingOverlayVisible);

  fail(-1004);
  ASSERT_EQ(view->loads.size(), 2u);
  // The fallback gets the same path, query and fragment on the fallback host. Its status text
  // names the saved room "main", not the address's Lobby.
  EXPECT_EQ(view->loads[1], std::string(kFallback) + "/campus?room=Lobby&map=hq#spot");
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_EQ(view->loadingStatusText, "正在连接 campus-fallback.example.dev (room:main)…");

  // The fallback was already tried for this load, so this second failure shows the error. The
  // message is the client's own text followed by the current address, never the engine's
  // description.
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

// A custom server has no fallback, so its first failure shows the error at once. This failure code
// gets the generic failure text rather than the cannot-connect text.
TEST_F(CampusWebViewControllerTest, CustomServerFailureShowsTheErrorAtOnce) {
  host.loadCampus(*Url::parse("https://custom.example/?room=main"));
  fail(-1003, "Host not found");
  EXPECT_EQ(view->loads.size(), 1u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_EQ(view->errorMessage, "页面载入失败，请重试。\n当前地址：https://custom.example/?room=main");
}

// Retry starts a new load (2 in all). Switch only calls onSwitchServerRequested and loads nothing
// itself.
TEST_F(CampusWebViewControllerTest, RetryReloadsAndSwitchAsksForTheDialog) {
  int switches = 0;
  host.onSwitchServerRequested = [&] { ++switches; };
  host.loadCampus(*Url::parse("https://custom.example/"));
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.size(), 2u);
  view->events.onSwitchServerTapped();
  EXPECT_EQ(switches, 1);
}

// The saved custom server counts as a campus host, alongside the default and fallback servers.
TEST_F(PageFaultTest, AServerErrorFromACampusServerIsAFailedLoad) {
  config.setServerURL("https://custom.example");
  struct Case {
    const char* url;
    int status;
    NavigationPolicy expected;
  };
  // The cases show that responses from 500 to 599 on a campus host are cancelled, which makes them
  // failed loads. A 404, a 200, or a 503 from any other host is allowed through.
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

// A failure after the load has committed takes the same path as a provisional one. A cut-off
// answer on the default server asks the fallback.
TEST_F(PageFaultTest, ACutOffAnswerTakesTheFailedLoadPath) {
  host.loadCampus(*Url::parse(std::string(kDefault) + "/?room=main"));
  view->events.onCommittedLoadFailed(LoadFailure{1, "", LoadFailureKind::CutOff});
  EXPECT_EQ(view->loads.back(), std::string(kFallback) + "/?room=main") << "the fallback is asked";
  // A cancelled committed load is ignored. The next cut-off comes on the fallback, so it shows the
  // error and stops the spinner.
  view->events.onCommittedLoadFailed(LoadFailure{1, "", LoadFailureKind::Cancelled});
  EXPECT_FALSE(view->errorOverlayVisible) << "a superseded load is no failure";
  view->events.onCommittedLoadFailed(LoadFailure{1, "", LoadFailureKind::CutOff});
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible) << "no spinner left turning";
}

// A page host of a build with these default and fallback servers, its first load started.
struct StartedOnServers {
  // Members are initialized in declaration order, so platform exists before config takes its
  // settings and host takes both. Reordering the fields below would hand them an unbuilt platform.
  StartedOnServers(const char* defaultServer, const char* fallbackServer)
      : config{platform.settings, {defaultServer, fallbackServer}}, host{platform, config} {
    host.buildWebView();
    host.startFirstLoad();
  }
  // Returns the view the constructor's buildWebView created, taken as the last one the platform
  // made.
  FakeWebView& view() { return *platform.webViews.back(); }

  FakePlatform platform;
  AppConfig config;
  CampusWebViewController host;
};

// Whatever the engine calls the failure, an https default server is never replaced by a plain
// http fallback: the member sees the error instead.
TEST(PageFaultSameHostTest, AnHttpsDefaultNeverFallsBackToPlainHttp) {
  StartedOnServers started{"https://127.0.0.1:27816", "http://127.0.0.1:27817"};
  FakeWebView& view = started.view();
  // Each round retries the default server and fails it with another kind. Every round must end on
  // the https default with the error shown, so no kind may lead to the http fallback.
  for (LoadFailureKind kind : {LoadFailureKind::CannotConnect, LoadFailureKind::Other,
                               LoadFailureKind::TimedOut, LoadFailureKind::CutOff}) {
    view.events.onRetryTapped();
    view.events.onProvisionalLoadFailed(LoadFailure{1, "", kind});
    EXPECT_EQ(view.loads.back(), "https://127.0.0.1:27816?room=main");
    EXPECT_TRUE(view.errorOverlayVisible);
  }
}

// The engine gives the certificate's fault only the first time; a retry of that server may fail
// with no reason. The member is told of the certificate again, not of a failed load; a failure
// elsewhere, or once a page has loaded, speaks for itself.
TEST(PageFaultSameHostTest, AnUnexplainedFailureAfterARefusedCertificateIsThatRefusal) {
  StartedOnServers started{"https://127.0.0.1:27816", "http://127.0.0.1:27817"};
  FakeWebView& view = started.view();
  // The first failure carries the certificate problem and the failing address. The next failures
  // carry neither.
  LoadFailure refused{0, "", LoadFailureKind::CertificateRejected};
  refused.url = "https://127.0.0.1:27816/?room=main";
  refused.certificateProblem = CertificateProblem::UnknownIssuer;
  view.events.onProvisionalLoadFailed(refused);
  const std::string certificateText = view.errorMessage;
  // The assertion guards the checks below: they are only meaningful if the refusal text names the
  // certificate.
  ASSERT_NE(certificateText.find("的安全证书无效"), std::string::npos) << certificateText;

  struct Case {
    const char* url;
    LoadFailureKind kind;
    bool toldOfTheCertificate;
  };
  // An unexplained (Other) failure on the same host and port repeats the certificate text,
  // whatever the path. A cannot-connect failure there, or any failure on another port (27818),
  // gets its own text.
  for (const Case& failure : {Case{"https://127.0.0.1:27816/?room=main", LoadFailureKind::Other, true},
                              Case{"https://127.0.0.1:27816/x", LoadFailureKind::Other, true},
                              Case{"https://127.0.0.1:27816/", LoadFailureKind::CannotConnect, false},
                              Case{"https://127.0.0.1:27818/", LoadFailureKind::Other, false}}) {
    view.events.onRetryTapped();
    LoadFailure unexplained{1, "Operation was cancelled", failure.kind};
    unexplained.url = failure.url;
    view.events.onProvisionalLoadFailed(unexplained);
    EXPECT_EQ(view.errorMessage.find("的安全证书无效") != std::string::npos,
              failure.toldOfTheCertificate) << failure.url << ": " << view.errorMessage;
    EXPECT_EQ(view.loads.back(), "https://127.0.0.1:27816?room=main") << "never the http fallback";
  }

  // A finished page clears the remembered refusal, so the unexplained failure after it no longer
  // mentions the certificate.
  view.events.onLoadFinished();
  view.events.onRetryTapped();
  LoadFailure unexplained{1, "", LoadFailureKind::Other};
  unexplained.url = "https://127.0.0.1:27816/?room=main";
  view.events.onProvisionalLoadFailed(unexplained);
  EXPECT_EQ(view.errorMessage.find("的安全证书无效"), std::string::npos) << "a page loaded since";
}

TEST(PageFaultSameHostTest, TheFallbackIsTriedOncePerLoadWhateverTheHosts) {
  StartedOnServers started{"http://127.0.0.1:27814", "http://127.0.0.1:27815"};
  FakeWebView& view = started.view();
  // Five failures give only two loads: the default, then the fallback once. Every failure after
  // that just keeps the error shown.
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
  // failWith fails the load with the given kind. The second call fails the fallback with a server
  // error, whose status shows up as "HTTP 502" in the message.
  host.startFirstLoad();
  failWith(LoadFailureKind::CannotConnect);
  failWith(LoadFailureKind::ServerError, 502);
  ASSERT_TRUE(view->errorOverlayVisible);
  EXPECT_NE(view->errorMessage.find("HTTP 502"), std::string::npos);
  // Even when the view sits on the fallback, retrying after the fallback failed starts from the
  // saved (default) server. The fallback is loaded only once in the whole test.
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
  host.startFirstLoad();
  // Progress every (timeout − 1) seconds restarts the watch each time, so five rounds end with no
  // stop.
  for (int part = 0; part < 5; ++part) {
    clock.advance(timeout - 1);
    view->events.onLoadProgress();
  }
  EXPECT_EQ(view->stops, 0) << "a slow load that keeps coming is no failure";
  // Half a second short of the timeout nothing happens. One second later (timeout + 0.5 since the
  // last progress) the load is stopped and the fallback loaded.
  clock.advance(timeout - 0.5);
  EXPECT_EQ(view->loads.size(), 1u);
  clock.advance(1);
  EXPECT_EQ(view->history.back(), "load " + std::string(kFallback) + "?room=main");
  // The history must show "stop" right before the fallback's "load", so the stalled load ends
  // first.
  EXPECT_EQ(view->history.end()[-2], "stop") << "the stalled load ends before the next starts";
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_EQ(view->loadingStatusText, "正在连接 campus-fallback.example.dev (room:main)…");

  // The fallback gets a full timeout counted from its last progress. Its stall is the second stop
  // and shows the timeout text with the fallback address.
  view->events.onLoadProgress();
  clock.advance(timeout);
  EXPECT_EQ(view->stops, 2);
  EXPECT_EQ(view->loads.size(), 2u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_EQ(view->errorMessage, "连接超时：服务器没有及时回应。\n当前地址：" +
                                    std::string(kFallback) + "?room=main");
  // Once the error is shown no watch remains, so three more timeouts add no stop.
  clock.advance(3 * timeout);
  EXPECT_EQ(view->stops, 2) << "a failed load is watched no longer";
}

// Only the client's load under way is watched, and each load gets the whole timeout.
TEST_F(PageFaultTest, TheTimeoutCountsFromTheLastLoadsStartOrProgress) {
  FakeScheduler& clock = platform.schedulerFake;
  const double timeout = CampusWebViewController::kLoadTimeoutSeconds;
  host.startFirstLoad();
  // A load that finishes within the timeout is not watched any more.
  clock.advance(timeout - 1);
  view->events.onLoadFinished();
  clock.advance(3 * timeout);
  EXPECT_EQ(view->stops, 0) << "a finished page is never given up";

  host.loadCampus(*Url::parse("https://custom.example/?room=a"));
  clock.advance(timeout - 1);
  // The cancelled load's watch must not fire. Load b gets the whole timeout from its own start: no
  // stop at timeout − 1, one stop at timeout + 0.5.
  view->events.onProvisionalLoadFailed(LoadFailure{kLoadCancelledCode, "", LoadFailureKind::Cancelled});
  host.loadCampus(*Url::parse("https://custom.example/?room=b"));
  clock.advance(timeout - 1);
  EXPECT_EQ(view->stops, 0);
  clock.advance(1.5);
  EXPECT_EQ(view->stops, 1);
  // The three loads are the first load, a and b. The custom server has no fallback, so the stall
  // shows the error at once.
  EXPECT_EQ(view->loads.size(), 3u) << "no fallback for a custom server";
  EXPECT_TRUE(view->errorOverlayVisible);

  // A page process that keeps dying ends the load with its own message, not a timeout's.
  host.reloadCampus();
  // Two deaths a second apart end the reload with the process-died text. The comparison
  // `rfind(text, 0) == 0` checks that the message starts with that text.
  view->events.onWebProcessTerminated();
  clock.advance(1);
  view->events.onWebProcessTerminated();
  ASSERT_EQ(view->errorMessage.rfind(kWebProcessDiedText, 0), 0u);
  // After two more timeouts the text is still the process-died one and the stop count is still 1,
  // so the death ended the watch of that load.
  clock.advance(2 * timeout);
  EXPECT_EQ(view->errorMessage.rfind(kWebProcessDiedText, 0), 0u);
  EXPECT_EQ(view->stops, 1);
}

TEST_F(PageFaultTest, ADeadPageProcessReloadsOnceThenShowsTheError) {
  host.startFirstLoad();
  view->events.onLoadFinished();
  // The first death reloads the view's current address at once, with its path and query, and shows
  // the loading cover again.
  view->current = std::string(kDefault) + "/?room=main&map=hq";
  view->events.onWebProcessTerminated();
  EXPECT_EQ(view->loads.back(), std::string(kDefault) + "/?room=main&map=hq") << "at once";
  EXPECT_TRUE(view->loadingOverlayVisible);
  view->events.onLoadFinished();

  // A death more than the restart window after the last one reloads again (3 loads).
  platform.schedulerFake.advance(CampusWebViewController::kWebProcessRestartWindowSeconds + 1);
  view->events.onWebProcessTerminated();
  EXPECT_EQ(view->loads.size(), 3u) << "a death long after the last one reloads again";
  EXPECT_FALSE(view->errorOverlayVisible);

  // A death 2 seconds after that falls inside the window, so instead of a third reload the error
  // is shown. The member's retry still loads the page (4 loads).
  platform.schedulerFake.advance(2);
  view->events.onWebProcessTerminated();
  EXPECT_EQ(view->loads.size(), 3u) << "no restart loop";
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_EQ(view->errorMessage.rfind(kWebProcessDiedText, 0), 0u);
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.size(), 4u) << "the member's retry loads the page again";
}

// The fallback may be served over plain http: a campus whose certificate is refused must not
// be swapped for it, neither at once nor on the member's retry.
TEST_F(PageFaultTest, ACertificateFailureOnTheDefaultServerDoesNotFallBack) {
  host.startFirstLoad();
  const std::string address = std::string(kDefault) + "?room=main";
  ASSERT_EQ(view->loads, std::vector<std::string>{address});
  // certificateFailure builds a certificate-rejected failure for the given address and problem.
  view->events.onProvisionalLoadFailed(
      certificateFailure(address, CertificateProblem::UnknownIssuer));
  EXPECT_EQ(view->loads.size(), 1u) << "the fallback is not loaded";
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->spinnerRunning);
  // The message names the host and the problem, then the current address on a new line.
  EXPECT_EQ(view->errorMessage,
            "服务器 campus.example.test 的安全证书无效：证书不是由受信任的机构签发的。"
            "连接不安全，已停止载入。\n当前地址：" + address);

  view->current = address;
  view->events.onRetryTapped();
  EXPECT_EQ(view->loads.back(), address) << "the retry asks the same server";
  // A different problem on the retry gets its own wording, and the fallback is still never loaded.
  view->events.onProvisionalLoadFailed(certificateFailure(address, CertificateProblem::Expired));
  EXPECT_EQ(loadsOf(kFallback), 0u);
  EXPECT_NE(view->errorMessage.find("证书已过期"), std::string::npos);

  // Another kind of failure on the same server still falls back, as before.
  view->events.onRetryTapped();
  // The refusal blocks only certificate failures. A cannot-connect failure after the retry still
  // loads the fallback.
  failWith(LoadFailureKind::CannotConnect);
  EXPECT_EQ(loadsOf(kFallback), 1u);
}

// ---- Page messages

TEST_F(PageBridgeTest, MalformedOrForeignMessagesChangeNothing) {
  finishLoad();
  // The snapshot taken after the finished load must equal the one at the end, so none of the
  // messages below may change any state the snapshot records.
  const BridgeSnapshot before = snapshot();
  const JsonValue copy = {{"type", "copy"}, {"text", "x"}};
  // The same valid copy message, posted under another handler name, is ignored.
  post(copy, kCampusDocument, "otherHandler");
  // These cover bodies that are not objects, type fields that are not text, types that differ only
  // by case or are unknown, and required members that are missing or of the wrong kind.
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
  // Both thresholds given as text are ignored, so no threshold changes.
  post({{"type", "setActivityThresholds"}, {"readingMin", "20"}, {"afkMin", "15"}});
  // Pages on other hosts, and documents without one, are not the campus.
  for (const char* document : {"https://elsewhere.example/", "file:///tmp/page.html", "about:blank", ""}) {
    post(copy, document);
    post({{"type", "updateNativePrefs"}, {"patch", {{"launchAtLogin", true}}}}, document);
    post({{"type", "reloadCampus"}}, document);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PageBridgeTest, EveryCampusHostMayPost) {
  const char* documents[] = {"http://127.0.0.1:8123/elsewhere", "https://127.0.0.1:8123/",
                             "https://CAMPUS.example.test/x",
                             "https://campus-fallback.example.dev/?room=a"};
  for (const char* document : documents) {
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
  // Text is not a flag, so "yes" counts as missing and mini mode is off. pinned defaults to on
  // when it is missing, and so does setAlwaysOnTop's pinned. Extra members are ignored.
  const Case cases[] = {
      {"mini with a text flag", {{"type", "setMiniMode"}, {"enabled", "yes"}}, {"mini off pinned"}},
      {"mini on, unpinned", {{"type", "setMiniMode"}, {"enabled", true}, {"pinned", false}}, {"mini on"}},
      {"pin without a value", {{"type", "setAlwaysOnTop"}}, {"pin on"}},
      {"pin off", {{"type", "setAlwaysOnTop"}, {"pinned", false}}, {"pin off"}},
      {"pin given as the number 0", {{"type", "setAlwaysOnTop"}, {"pinned", 0}}, {"pin off"}},
      {"reset", {{"type", "resetMiniPosition"}, {"extra", 1}}, {"reset"}},
  };
  for (const Case& c : cases) {
    log.clear();
    post(c.body);
    EXPECT_EQ(log, c.expectedLog) << c.name;
  }
}

// Numbers and booleans reach the client as one kind of value: where a message's member is a
// flag, a number stands for it (0 is off, any other on); a NaN stands for nothing.
TEST_F(PageBridgeTest, NumbersStandForTheFlagsOfAMessage) {
  struct Case {
    const char* name;
    JsonValue body;
    std::vector<std::string> expectedLog;
  };
  // A negative number such as −2.5 is nonzero, so it means on, and −0.0 means off. NaN counts as
  // missing: enabled is off and pinned takes its default of on. The largest 64-bit count is on.
  const Case cases[] = {
      {"on and unpinned", {{"type", "setMiniMode"}, {"enabled", 1}, {"pinned", 0}}, {"mini on"}},
      {"off and pinned", {{"type", "setMiniMode"}, {"enabled", 0.0}, {"pinned", -2.5}},
       {"mini off pinned"}},
      {"NaN: as if missing", {{"type", "setMiniMode"}, {"enabled", kNaN}, {"pinned", kNaN}},
       {"mini off pinned"}},
      {"a huge count is on",
       {{"type", "setMiniMode"}, {"enabled", std::numeric_limits<std::uint64_t>::max()}},
       {"mini on pinned"}},
      {"pin off by 0", {{"type", "setAlwaysOnTop"}, {"pinned", -0.0}}, {"pin off"}},
      {"pin on by 7", {{"type", "setAlwaysOnTop"}, {"pinned", 7}}, {"pin on"}},
  };
  for (const Case& c : cases) {
    log.clear();
    post(c.body);
    EXPECT_EQ(log, c.expectedLog) << c.name;
  }
}

// Messages whose callbacks are unset are dropped without a call. The preferences patch is still
// saved to config.
TEST_F(PageBridgeTest, UnsetCallbacksDoNothing) {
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
  // An empty text is copied as is, which leaves the clipboard empty.
  post({{"type", "copy"}, {"text", ""}});
  EXPECT_EQ(platform.desktopFake.clipboard, "");
}

// A drag needs the primary button held while the message arrives. Each zoom message toggles the
// window's maximized state once.
TEST_F(PageBridgeTest, WindowDragNeedsAWindowAndAHeldPress) {
  post({{"type", "dragWindow"}});
  EXPECT_EQ(view->windowDrags, 0) << "no press: nothing";
  view->primaryButtonHeld = true;
  post({{"type", "dragWindow"}});
  EXPECT_EQ(view->windowDrags, 1);
  post({{"type", "zoomWindow"}});
  post({{"type", "zoomWindow"}});
  EXPECT_EQ(window.maximizeToggles, 2);
}

// The web view is built but no window is given, so drag and save do nothing even with the button
// held, and no save dialog opens.
TEST(PageBridgeNoWindowTest, DragZoomAndSaveNeedAWindow) {
  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  host.buildWebView();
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
  // The cases run in order on one monitor, so each row starts from the values the row before it
  // left. Minutes become seconds bounded to 60–3600 for reading and 120–7200 for away. For
  // example, 0.5 min is 30 s, raised to 60, and 1 min is 60 s, raised to 120. 100 min is 6000 s,
  // cut to 3600. NaN ends at the upper bound, −∞ at the lower, and 2.5 min is 150 s.
  const Case cases[] = {
      {0.5, 1, 60, 120},
      {100, 200, 3600, 7200},
      {10, 15, 600, 900},
      {kNaN, kNaN, 3600, 7200},
      {-5, -std::numeric_limits<double>::infinity(), 60, 120},
      {std::numeric_limits<double>::infinity(), 2.5, 3600, 150},
      {"20", 30, 3600, 1800},  // text leaves the reading grace as it was (from the row before)
      {nullptr, true, 3600, 120},  // a flag counts as the number 1: a minute, raised to the bound
  };
  for (const Case& c : cases) {
    post({{"type", "setActivityThresholds"}, {"readingMin", c.readingMin}, {"afkMin", c.afkMin}});
    EXPECT_EQ(host.activityMonitor().readingGraceSec, c.expectedReading) << c.readingMin.dump();
    EXPECT_EQ(host.activityMonitor().afkThresholdSec, c.expectedAfk) << c.afkMin.dump();
  }
  // The same rule, called directly: NaN with bounds 60 and 3600 gives 3600.
  EXPECT_EQ(boundedThresholdSeconds(kNaN, 60, 3600), 3600);
}

TEST_F(PageBridgeTest, AccessibilityAndReloadMessages) {
  // Only the first installed candidate is launched, even though both are listed as installed.
  platform.desktopFake.installedApplications = {"org.gnome.Settings.desktop", "systemsettings.desktop"};
  post({{"type", "openAccessibilitySettings"}});
  EXPECT_EQ(platform.desktopFake.launchAttempts.back(), "org.gnome.Settings.desktop")
      << "the first installed one, and only that one";
  // The page's reload message must leave exactly one recorded load on the view.
  post({{"type", "reloadCampus"}});
  EXPECT_EQ(view->loads.size(), 1u);
}

}  // namespace
}  // namespace tilewick
