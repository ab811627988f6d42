#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(view->configuration.developerExtras);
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
  EXPECT_EQ(view->lastTimeout, 20);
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

  fail(-1004, "Could not connect: Connection refused");
  EXPECT_EQ(view->loads.size(), 2u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->spinnerRunning);
  EXPECT_EQ(view->errorMessage, "Could not connect: Connection refused\n当前地址：" +
                                    std::string(kFallback) + "/campus?room=Lobby&map=hq#spot");
}

TEST_F(CampusWebViewControllerTest, CustomServerFailureShowsTheErrorAtOnce) {
  host.loadCampus(*Url::parse("https://custom.example/?room=main"));
  fail(-1003, "Host not found");
  EXPECT_EQ(view->loads.size(), 1u);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_EQ(view->errorMessage, "Host not found\n当前地址：https://custom.example/?room=main");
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

TEST_F(CampusWebViewControllerTest, OnlyLinkClicksOffTheSavedHostLeave) {
  config.setServerURL("https://campus.example.test");
  struct Case {
    std::optional<std::string> url;
    NavigationType type;
    NavigationPolicy expected;
  };
  const Case cases[] = {
      {std::nullopt, NavigationType::LinkActivated, NavigationPolicy::Allow},
      {"https://elsewhere.example/", NavigationType::FormSubmitted, NavigationPolicy::Allow},
      {"https://elsewhere.example/", NavigationType::Other, NavigationPolicy::Allow},
      {"mailto:someone@example.test", NavigationType::LinkActivated, NavigationPolicy::Allow},
      {"https://campus.example.test:8443/x", NavigationType::LinkActivated, NavigationPolicy::Allow},
      {std::string(kFallback) + "/", NavigationType::LinkActivated, NavigationPolicy::Cancel},
      {"https://elsewhere.example/", NavigationType::LinkActivated, NavigationPolicy::Cancel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view->events.decideNavigationPolicy(NavigationAction{c.url, c.type}), c.expected)
        << c.url.value_or("(none)");
  }
  EXPECT_EQ(platform.desktopFake.openedUrls,
            (std::vector<std::string>{std::string(kFallback) + "/", "https://elsewhere.example/"}));
}

TEST_F(CampusWebViewControllerTest, NewWindowsOpenInTheBrowser) {
  view->events.onNewWindowRequested(std::string("https://elsewhere.example/new"));
  view->events.onNewWindowRequested(std::nullopt);
  EXPECT_EQ(platform.desktopFake.openedUrls,
            std::vector<std::string>{"https://elsewhere.example/new"});
}

}  // namespace
}  // namespace tilewick
