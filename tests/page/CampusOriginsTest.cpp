#include "fake/FakePlatform.h"
#include "page/CampusOrigins.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev:8443";
constexpr const char* kSaved = "http://127.0.0.1:8123";
constexpr const char* kForeign = "http://127.0.0.2:8123/elsewhere";

TEST(CampusOriginsTest, ACampusDocumentHasTheOriginOfACampusServer) {
  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  config.setServerURL(kSaved);
  const CampusOrigins campus{config};
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8123/?room=main", true},
      {"http://127.0.0.1:8123", true},
      {"HTTP://127.0.0.1:8123/Room", true},
      {"http://user@127.0.0.1:8123/", true},
      {"https://campus.example.test/x", true},
      {"https://Campus.Example.TEST:443/x", true},
      {"https://campus-fallback.example.dev:8443/", true},
      // An http campus reached over https counts; an https one over http never does.
      {"https://127.0.0.1:8123/", true},
      {"http://campus.example.test/", false},
      {"http://campus-fallback.example.dev:8443/", false},
      // Same host on another port, same port on another host.
      {"http://127.0.0.1:8124/", false},
      {"http://127.0.0.1/", false},
      {"http://127.0.0.2:8123/", false},
      {"https://campus-fallback.example.dev/", false},
      {"https://evil.campus.example.test/", false},
      {"https://campus.example.test.evil.example/", false},
      // What the parser cannot read, and documents that are no web page of a server.
      {"http://127.0.0.1:8123/?a|b", false},
      {"http://127.0.0.1:8123/%zz", false},
      {"http://127.0.0.1:99999/", false},
      {"about:blank", false},
      {"data:text/html,x", false},
      {"blob:http://127.0.0.1:8123/5b1c", false},
      {"file:///home/user/page.html", false},
      {"", false},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(campus.contains(address), expected) << address;
  }
}

TEST(CampusOriginsTest, OriginsFollowTheSettingsAtEveryQuestion) {
  FakePlatform platform;
  AppConfig config{platform.settings, {"http://campus.local", kFallback}};
  const CampusOrigins campus{config};
  std::vector<std::string> origins;
  for (const WebOrigin& origin : campus.origins()) origins.push_back(origin.toString());
  EXPECT_EQ(origins, (std::vector<std::string>{"http://campus.local", "https://campus.local",
                                                "https://campus-fallback.example.dev:8443"}))
      << "the saved server reads as the default: each origin once";

  EXPECT_FALSE(campus.contains("http://127.0.0.1:8123/"));
  config.setServerURL(kSaved);
  EXPECT_TRUE(campus.contains("http://127.0.0.1:8123/"));
  config.setServerURL("");
  EXPECT_FALSE(campus.contains("http://127.0.0.1:8123/"));
}

// The page host's use of the rule: what reaches the page and what the page may do.
class CampusBoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config.setServerURL(kSaved);
    host.buildWebView();
    view = platform.webViews.back();
    host.startFirstLoad();
    view->events.onLoadFinished();
  }
  void post(JsonValue body, const std::string& document, const std::string& sender) {
    view->events.onScriptMessage(ScriptMessage{"nativeApp", std::move(body), document, sender});
  }
  std::size_t callsSoFar() const { return view->scripts.size(); }

  FakePlatform platform;
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  FakeWebView* view = nullptr;
};

TEST_F(CampusBoundaryTest, PageCallsReachOnlyACampusDocumentAndNameItsOrigin) {
  const auto everyCall = [&] {
    host.settingsPanel().pushNativePrefs();
    host.syncMiniWindowState(true, true);
    host.setFullScreenState(false);
    host.clickElementById("btnOpenJournal");
    host.settingsPanel().reportSettingsUnsaved("x");
    host.activityMonitor().onSnapshot(NativeActivitySnapshot{});
    host.sendPageCall("window.__closeAllModals?.();");
  };
  std::size_t before = callsSoFar();
  everyCall();
  ASSERT_EQ(callsSoFar() - before, 7u);
  for (std::size_t i = before; i < callsSoFar(); ++i) {
    EXPECT_EQ(view->scriptOrigins[i], kSaved) << view->scripts[i];
  }

  // The campus sent the view elsewhere (a script, a form, a redirect): not one call follows.
  view->document = std::string(kForeign);
  before = callsSoFar();
  everyCall();
  view->events.onLoadFinished();
  EXPECT_EQ(callsSoFar(), before);

  // Back on the campus, in its https form: delivery resumes, bound to that origin.
  view->document = std::string("https://127.0.0.1:8123/?room=main");
  before = callsSoFar();
  view->events.onLoadFinished();
  host.settingsPanel().pushNativePrefs();
  ASSERT_GT(callsSoFar(), before);
  EXPECT_EQ(view->scriptOrigins.back(), "https://127.0.0.1:8123");
}

TEST_F(CampusBoundaryTest, MessagesCountOnlyFromTheCampusTopDocument) {
  const std::string campus = std::string(kSaved) + "/?room=main";
  const JsonValue launch = {{"type", "updateNativePrefs"}, {"patch", {{"launchAtLogin", true}}}};
  const std::pair<std::string, std::string> refused[] = {
      {campus, kForeign},                        // a document the relay did not read as campus
      {kForeign, campus},                        // the campus left while the message travelled
      {campus, ""},                              // no relay said who posted
      {campus, "http://127.0.0.1:8124/"},        // same host, another port
      {campus, "http://127.0.0.1:8123/?a|b"},    // unreadable
  };
  for (const auto& [document, sender] : refused) {
    post(launch, document, sender);
    EXPECT_FALSE(host.launchAtLogin().isEnabled()) << document << " / " << sender;
  }
  post(launch, "https://127.0.0.1:8123/", campus);
  EXPECT_TRUE(host.launchAtLogin().isEnabled());
}

TEST_F(CampusBoundaryTest, FailuresOfThePagesOwnNavigationsElsewhereChangeNothing) {
  const std::size_t loads = view->loads.size();
  LoadFailure mail{1, "unknown protocol", LoadFailureKind::AddressNotAllowed};
  mail.url = "mailto:team@example.test";
  LoadFailure foreign{1, "refused", LoadFailureKind::CannotConnect};
  foreign.url = kForeign;
  LoadFailure attachment{102, "interrupted", LoadFailureKind::BecameDownload};
  attachment.url = std::string(kSaved) + "/files/report.pdf";
  for (const LoadFailure& failure : {mail, foreign, attachment}) {
    view->events.onProvisionalLoadFailed(failure);
    view->events.onCommittedLoadFailed(failure);
  }
  EXPECT_FALSE(view->errorOverlayVisible);
  EXPECT_EQ(view->loads.size(), loads) << "no fallback, no reload";

  // A navigation within the campus that fails is a campus load.
  LoadFailure campus{1, "refused", LoadFailureKind::CannotConnect};
  campus.url = std::string(kSaved) + "/other-room";
  view->events.onProvisionalLoadFailed(campus);
  EXPECT_TRUE(view->errorOverlayVisible);
}

TEST_F(CampusBoundaryTest, TheClientsOwnLoadCountsWhereverItLeads) {
  // The server redirected the campus address elsewhere, and that failed: the cover must not
  // stay up for ever.
  host.reloadCampus();
  LoadFailure redirected{1, "refused", LoadFailureKind::CannotConnect};
  redirected.url = kForeign;
  view->events.onProvisionalLoadFailed(redirected);
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_FALSE(view->loadingOverlayVisible);

  // An address that answers with a file: the page that was there stays, uncovered.
  host.reloadCampus();
  LoadFailure attachment{102, "interrupted", LoadFailureKind::BecameDownload};
  attachment.url = std::string(kSaved) + "/report.pdf";
  view->events.onProvisionalLoadFailed(attachment);
  EXPECT_FALSE(view->loadingOverlayVisible);
  EXPECT_FALSE(view->errorOverlayVisible);
}

}  // namespace
}  // namespace tilewick
