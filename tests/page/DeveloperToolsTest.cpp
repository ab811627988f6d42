/*
 * Builds one web view per environment value through the page host and checks whether the view's
 * configuration turns on the engine's developer extras.
 */
#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus-fallback.example.dev";

// The engine's developer tools come only with TILEWICK_DEVELOPER_TOOLS=1, read from the
// client's environment when the view is built.
TEST(DeveloperToolsTest, DeveloperToolsOnlyWithTheExactSwitch) {
  // Only the exact text "1" enables them: an unset or empty variable, "0", other truthy words,
  // surrounding whitespace, a trailing newline and "11" all leave them off.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"1", true},    {"", false},     {"0", false},   {"true", false},
      {"yes", false},        {" 1", false},  {"1\n", false}, {"11", false},
  };
  for (const auto& [value, enabled] : cases) {
    // A fresh fake platform per case keeps environment entries and built views from carrying over,
    // which the check for exactly one view relies on.
    FakePlatform platform;
    if (value) platform.desktopFake.environment["TILEWICK_DEVELOPER_TOOLS"] = *value;
    AppConfig config{platform.settings, {kDefault, kFallback}};
    CampusWebViewController host{platform, config};
    host.buildWebView();
    ASSERT_EQ(platform.webViews.size(), 1u);
    EXPECT_EQ(platform.webViews.back()->configuration.developerExtras, enabled)
        << value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace tilewick
