#include "page/PageLoadFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tilewick {
namespace {

// The policy as the page host's web view applies it.
using CampusNavigationPolicyTest = PageLoadFixture;

TEST_F(CampusNavigationPolicyTest, LinksStayInsideOnlyWithinACampusOrigin) {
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
TEST_F(CampusNavigationPolicyTest, NewWindowsLeaveTheClient) {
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
