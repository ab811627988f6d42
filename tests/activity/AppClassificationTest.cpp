/*
 * Checks how ActivityMonitor::classifyApplication turns the frontmost application's identifier and
 * name into a display name and a category. It also checks that the five identifier sets of the
 * categories share no member, and how the Unicode helpers cut text to user-perceived characters
 * and trim white space. The classification rows run through one table, and each failure is
 * labelled with the row's identifier and name.
 */
#include "activity/ActivityMonitor.h"
#include "base/UnicodeText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tilewick {
namespace {

// One row: the frontmost application, or none, and the name and category the classification must
// give back.
struct ClassificationCase {
  std::optional<FrontmostApplication> app;
  std::string appName;
  std::string appCategory;
};

TEST(AppClassificationTest, ClassifiesByIdentifierThenName) {
  const std::string twenty = "abcdefghijklmnopqrst";
  // The rows show these rules. No application gives an empty name and "other". Identifiers match
  // only exactly, so "com.microsoft.Powerpoint" is a doc while "com.microsoft.PowerPoint" and
  // "slack" fall to other. A meeting word in the name, in any case as in "Google MEET - Chrome" or
  // "Zoomer", makes a meeting even under a browser identifier. Names are trimmed and cut to 16
  // characters, so the 20 letters come back as "abcdefghijklmnop".
  const ClassificationCase cases[] = {
      {std::nullopt, "", "other"},
      {FrontmostApplication{"", "Team Meeting"}, "Team Meeting", "meeting"},
      {FrontmostApplication{"com.apple.Safari", "Safari"}, "Safari", "browser"},
      {FrontmostApplication{"com.google.Chrome", "Google MEET - Chrome"}, "Google MEET - Ch", "meeting"},
      {FrontmostApplication{"org.example.Tool", "Zoomer"}, "Zoomer", "meeting"},
      {FrontmostApplication{"org.example.Tool", "周会议程"}, "周会议程", "meeting"},
      {FrontmostApplication{"US.ZOOM.XOS", "Client"}, "Client", "other"},
      {FrontmostApplication{"US.ZOOM.XOS", "Zoom"}, "Zoom", "meeting"},
      {FrontmostApplication{"com.microsoft.Powerpoint", "PowerPoint"}, "PowerPoint", "doc"},
      {FrontmostApplication{"com.microsoft.PowerPoint", "PowerPoint"}, "PowerPoint", "other"},
      {FrontmostApplication{"com.bytedance.feishu", "Feishu"}, "Feishu", "im"},
      {FrontmostApplication{"com.bytedance.feishu.meeting", "Feishu"}, "Feishu", "meeting"},
      {FrontmostApplication{"com.tencent.WeWorkMac", "WeCom"}, "WeCom", "im"},
      {FrontmostApplication{"com.tencent.WeWorkMac.meeting", "WeCom"}, "WeCom", "meeting"},
      {FrontmostApplication{"com.apple.dt.Xcode", "Xcode"}, "Xcode", "dev"},
      {FrontmostApplication{"org.example.Tool", twenty}, twenty.substr(0, 16), "other"},
      {FrontmostApplication{"org.example.Tool", twenty.substr(0, 16)}, twenty.substr(0, 16), "other"},
      {FrontmostApplication{"org.example.Tool", "  Notes\n"}, "Notes", "other"},
      // Linux identifiers of the same products.
      {FrontmostApplication{"zoom", "Zoom Workplace"}, "Zoom Workplace", "meeting"},
      {FrontmostApplication{"teams-for-linux", "Teams"}, "Teams", "meeting"},
      {FrontmostApplication{"Google-chrome", "Google Chrome"}, "Google Chrome", "browser"},
      {FrontmostApplication{"firefox", "Firefox"}, "Firefox", "browser"},
      {FrontmostApplication{"code", "Visual Studio Code"}, "Visual Studio Co", "dev"},
      {FrontmostApplication{"Slack", "Slack"}, "Slack", "im"},
      {FrontmostApplication{"discord", "Discord"}, "Discord", "im"},
      {FrontmostApplication{"TelegramDesktop", "Telegram"}, "Telegram", "im"},
      {FrontmostApplication{"obsidian", "Obsidian"}, "Obsidian", "doc"},
      {FrontmostApplication{"libreoffice-writer", "LibreOffice Writer"}, "LibreOffice Writ", "doc"},
      {FrontmostApplication{"slack", "Slack"}, "Slack", "other"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE attaches the row's identifier and name to every failure in this loop body; a
    // row without an application shows as "no application".
    SCOPED_TRACE(c.app ? c.app->identifier + " / " + c.app->name : "no application");
    AppClassification result = ActivityMonitor::classifyApplication(c.app);
    EXPECT_EQ(result.appName, c.appName);
    EXPECT_EQ(result.appCategory, c.appCategory);
  }
}

TEST(AppClassificationTest, NoIdentifierIsInTwoSets) {
  const std::unordered_set<std::string>* sets[] = {
      &ActivityMonitor::meetingBundles(), &ActivityMonitor::docBundles(),
      &ActivityMonitor::browserBundles(), &ActivityMonitor::imBundles(),
      &ActivityMonitor::devBundles()};
  // Each pair of sets is visited once, with i before j. Looking up every member of set i in set j
  // is enough to find any identifier the two share.
  for (size_t i = 0; i < std::size(sets); ++i) {
    for (size_t j = i + 1; j < std::size(sets); ++j) {
      for (const auto& identifier : *sets[i]) EXPECT_FALSE(sets[j]->contains(identifier)) << identifier;
    }
  }
  // Besides the disjointness check, two identifiers are pinned to their sets: the meeting variant
  // of the WeWorkMac identifier, and one dev identifier.
  EXPECT_TRUE(ActivityMonitor::meetingBundles().contains("com.tencent.WeWorkMac.meeting"));
  EXPECT_EQ(ActivityMonitor::devBundles().count("com.todesktop.230313mzl4w4u92"), 1u);
}

TEST(UnicodeTextTest, CutsAtUserPerceivedCharacters) {
  struct Case {
    std::string text;
    size_t count;
    std::string expected;
  };
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji
  const std::string flag = "\U0001F1E8\U0001F1F3";
  // firstGraphemeClusters(text, count) keeps the first count user-perceived characters. Combining
  // accents, ZWJ emoji, skin tones, Hangul syllables and CR LF stay whole, and regional indicators
  // pair up, with a leftover one counting alone. A virama joins the consonant before it but not
  // the one after. Text shorter than count comes back whole, and each invalid, truncated or
  // overlong byte becomes one U+FFFD.
  const Case cases[] = {
      {"e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},                  // combining accents
      {family + family + "x", 2, family + family},                       // ZWJ sequences
      {"\U0001F44D\U0001F3FD!", 1, "\U0001F44D\U0001F3FD"},              // skin tone
      {flag + flag + flag, 2, flag + flag},                              // regional indicator pairs
      {"\U0001F1E8\U0001F1F3\U0001F1E8", 2, flag + "\U0001F1E8"},        // odd indicator alone
      {"\u1100\u1161\u11A8\u1100", 1, "\u1100\u1161\u11A8"},             // Hangul jamo syllable
      {"\uAC01\u11A8x", 1, "\uAC01\u11A8"},                              // LVT + T
      {"a\r\nb", 2, "a\r\n"},                                             // CR LF stays together
      {"\u0915\u094D\u0937", 1, "\u0915\u094D"},                         // virama extends
      {"中文会议软件名称", 3, "中文会"},
      {"\u2764\uFE0F\u200D\U0001F525z", 1, "\u2764\uFE0F\u200D\U0001F525"},
      {"ab", 16, "ab"},
      {"x\xff" "y", 3, "x\uFFFDy"},                                      // invalid byte
      {"\xe4\xb8", 5, "\uFFFD\uFFFD"},                                    // truncated sequence
      {"\xc0\xaf", 5, "\uFFFD\uFFFD"},                                    // overlong form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstGraphemeClusters(c.text, c.count), c.expected) << c.text;
  }
}

TEST(UnicodeTextTest, TrimsUnicodeWhiteSpaceAtBothEnds) {
  // Leading space, tab and U+3000, and trailing U+00A0, CR LF and U+2028, all count as white
  // space, while the double space inside the name stays. Text of only white space trims to empty,
  // and a lone three-byte character is kept whole.
  EXPECT_EQ(trimWhitespaceAndNewlines(" \t\u3000Name  Two\u00A0\r\n\u2028"), "Name  Two");
  EXPECT_EQ(trimWhitespaceAndNewlines("\n \n"), "");
  EXPECT_EQ(trimWhitespaceAndNewlines("\u4E2D"), "\u4E2D");
}

}  // namespace
}  // namespace tilewick
