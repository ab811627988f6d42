/*
 * Checks how AppConfig turns raw text in a settings store into typed, checked values and back.
 * Each fixture test builds one AppConfig on a FakeSettingsStore and two server addresses. It
 * writes raw strings straight into the store, reads them back through the getters, and inspects
 * the store's values map after calling a setter. Reading an empty store writes nothing. Static
 * helpers such as sanitizeRoom, rectToString and rectFromString are tested on their own, without a
 * store.
 */
#include "fake/FakePlatform.h"
#include "settings/AppConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tilewick {
namespace {

// What serverURL reads when the stored address is absent, blank or rejected.
constexpr const char* kDefault = "https://campus.example.test";
// Passed as the second address, but no test here reads it back.
constexpr const char* kFallback = "https://campus.example.workers.dev";

class AppConfigTest : public ::testing::Test {
 protected:
  FakeSettingsStore store;
  // Declared after store, so the store is built first; the tests write to the store after
  // construction, and the config sees those writes.
  AppConfig config{store, {kDefault, kFallback}};
};

TEST_F(AppConfigTest, EmptyStoreReadsDefaults) {
  EXPECT_EQ(config.serverURL(), kDefault);
  EXPECT_EQ(config.roomID(), "main");
  EXPECT_EQ(config.startupMode(), "remember");
  // An absent key reads 1.0, unlike unreadable text, which reads 0.65 in the opacity test below.
  EXPECT_EQ(config.miniWindowOpacity(), 1.0);
  EXPECT_TRUE(config.lastMiniPinned());
  EXPECT_TRUE(config.activityMonitorEnabled());
  EXPECT_FALSE(config.lastMiniMode());
  EXPECT_FALSE(config.savedMiniWindowFrame());
  EXPECT_FALSE(config.savedFullWindowFrame());
  EXPECT_TRUE(store.values.empty()) << "reading never writes";
}

TEST_F(AppConfigTest, BooleansDefaultingToTrueOnlyTurnFalseWhenStored) {
  // Writing false is the only way to make these two read false; removing the key brings back true.
  config.setLastMiniPinned(false);
  config.setActivityMonitorEnabled(false);
  EXPECT_FALSE(config.lastMiniPinned());
  EXPECT_FALSE(config.activityMonitorEnabled());
  store.remove(AppConfig::lastMiniPinnedKey);
  store.remove(AppConfig::activityMonitorEnabledKey);
  EXPECT_TRUE(config.lastMiniPinned());
  EXPECT_TRUE(config.activityMonitorEnabled());
}

TEST_F(AppConfigTest, StoredBooleanTexts) {
  struct Case {
    const char* stored;
    bool pinned;      // default true
    bool miniMode;    // default false
  };
  // "true", "1" and "YES" read true, and "false", "0" and "no" read false, whatever the default.
  // Unknown text and the empty string read the key's default, which is the only place the two
  // columns differ. "2.5" counts as true.
  const Case cases[] = {
      {"true", true, true},   {"false", false, false}, {"1", true, true},  {"0", false, false},
      {"YES", true, true},    {"no", false, false},    {"garbage", true, false},
      {"", true, false},      {"2.5", true, true},
  };
  for (const Case& c : cases) {
    store.write(AppConfig::lastMiniPinnedKey, c.stored);
    store.write(AppConfig::lastMiniModeKey, c.stored);
    EXPECT_EQ(config.lastMiniPinned(), c.pinned) << c.stored;
    EXPECT_EQ(config.lastMiniMode(), c.miniMode) << c.stored;
  }
}

TEST_F(AppConfigTest, ServerAddressReads) {
  struct Case {
    const char* stored;
    std::string expected;
  };
  // Trimming covers the Unicode spaces U+3000, U+00A0 and U+2028 as well as ASCII whitespace. One
  // trailing slash is dropped, so "//" leaves "/". An inner space, a bad percent escape or a
  // non-ASCII host makes the whole value read as kDefault, while a bare word such as "campus" is
  // kept.
  const Case cases[] = {
      {"  https://a.example/  \n", "https://a.example"},
      {"https://a.example//", "https://a.example/"},
      {"   \t\n", kDefault},
      {"", kDefault},
      {"https://a.example/with space", kDefault},
      {"campus", "campus"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://a.example/%zz", kDefault},
      {"https://例え.jp", kDefault},
      {"\u3000https://a.example/\u00A0\u2028", "https://a.example"},
  };
  for (const Case& c : cases) {
    store.write(AppConfig::serverKey, c.stored);
    EXPECT_EQ(config.serverURL(), c.expected) << '"' << c.stored << '"';
  }
}

TEST_F(AppConfigTest, ServerAddressWrites) {
  config.setServerURL("https://a.example//");
  EXPECT_EQ(store.values[AppConfig::serverKey], "https://a.example/");
  EXPECT_EQ(config.serverURL(), "https://a.example");
  // A whitespace-only address removes the key instead of storing blank text.
  config.setServerURL("   ");
  EXPECT_FALSE(store.read(AppConfig::serverKey));
  EXPECT_EQ(config.serverURL(), kDefault);
}

TEST(SanitizeRoomTest, KeepsOnlyTheAllowedCharacters) {
  // Only ASCII letters, digits, '_' and '-' survive; spaces, slashes, dots, CJK and emoji are
  // dropped. The result is cut to 32 characters, and an empty result becomes "main", so 10000 x's
  // plus '!' give 32 x's.
  const std::pair<std::string, std::string> cases[] = {
      {"Design Team/2", "DesignTeam2"},
      {"设计团队", "main"},
      {"", "main"},
      {std::string(40, 'a'), std::string(32, 'a')},
      {"Lobby_A-1", "Lobby_A-1"},
      {"UPPER", "UPPER"},
      {"a.b c\n😀d", "abcd"},
      {std::string(10000, 'x') + "!", std::string(32, 'x')},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(AppConfig::sanitizeRoom(input), expected) << input.substr(0, 40);
    // Feeding the output back in must change nothing, so the stored room always reads as the room
    // that was set.
    EXPECT_EQ(AppConfig::sanitizeRoom(expected), expected) << "idempotent";
  }
}

TEST_F(AppConfigTest, RoomReadsTrimmedAndSanitized) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Lobby \n", "Lobby"}, {"   ", "main"}, {"设计", "main"}, {"a b", "ab"}};
  for (const auto& [stored, expected] : cases) {
    store.write(AppConfig::roomKey, stored);
    EXPECT_EQ(config.roomID(), expected) << stored;
  }
  // The setter sanitizes before storing, so the space never reaches the store.
  config.setRoomID("Design Team");
  EXPECT_EQ(store.values[AppConfig::roomKey], "DesignTeam");
}

TEST_F(AppConfigTest, StartupModeReadsAndWrites) {
  // Only the exact lowercase words are accepted; "Mini" or " mini" reads as "remember".
  const std::pair<const char*, const char*> reads[] = {
      {"mini", "mini"}, {"full", "full"}, {"remember", "remember"}, {"Mini", "remember"},
      {" mini", "remember"}, {"other", "remember"}};
  for (const auto& [stored, expected] : reads) {
    store.write(AppConfig::startupModeKey, stored);
    EXPECT_EQ(config.startupMode(), expected) << stored;
  }
  // An unknown mode is stored as "remember", not as the word given.
  config.setStartupMode("sometimes");
  EXPECT_EQ(store.values[AppConfig::startupModeKey], "remember");
  config.setStartupMode("full");
  EXPECT_EQ(store.values[AppConfig::startupModeKey], "full");
}

TEST_F(AppConfigTest, OpacityIsClampedOnReadAndWrite) {
  // Readable values are clamped to the range 0.65 to 1.0. Non-numbers, "nan" and the empty string
  // read 0.65, not the 1.0 an absent key gives.
  const std::pair<const char*, double> reads[] = {
      {"0.3", 0.65}, {"1.7", 1.0}, {"0.8", 0.8}, {"abc", 0.65}, {"nan", 0.65}, {"", 0.65}};
  for (const auto& [stored, expected] : reads) {
    store.write(AppConfig::miniOpacityKey, stored);
    EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), expected) << stored;
  }
  // Writing 0.2 or NaN reads back as 0.65, so no stored value can leave the panel fainter than
  // that.
  config.setMiniWindowOpacity(0.2);
  EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 0.65);
  config.setMiniWindowOpacity(std::nan(""));
  EXPECT_DOUBLE_EQ(config.miniWindowOpacity(), 0.65);
}

TEST_F(AppConfigTest, FramesBelowTheirMinimumReadAbsent) {
  struct Case {
    const char* key;
    const char* stored;
    std::optional<Rect> expected;
  };
  // A mini frame 259 wide reads absent, while 260 by 180 is kept. A full frame 579 high reads
  // absent, while 580 is kept. Text without numbers reads absent. An out-of-range coordinate such
  // as 1e999 reads as 0, and the rest of the frame is kept.
  const Case cases[] = {
      {AppConfig::miniFrameKey, "{{10, 10}, {259, 300}}", std::nullopt},
      {AppConfig::miniFrameKey, "{{10, 10}, {260, 180}}", Rect{10, 10, 260, 180}},
      {AppConfig::miniFrameKey, "{{-5.5, 7}, {-300, 200}}", Rect{-5.5, 7, -300, 200}},
      {AppConfig::fullFrameKey, "{{0, 0}, {900, 579}}", std::nullopt},
      {AppConfig::fullFrameKey, "{{0, 0}, {900, 580}}", Rect{0, 0, 900, 580}},
      {AppConfig::fullFrameKey, "no numbers", std::nullopt},
      {AppConfig::miniFrameKey, "no numbers", std::nullopt},
      {AppConfig::fullFrameKey, "", std::nullopt},
      {AppConfig::fullFrameKey, "{{1e999, 0}, {1000, 700}}", Rect{0, 0, 1000, 700}},
  };
  for (const Case& c : cases) {
    // Cleared so that each case sees only the one key it writes.
    store.values.clear();
    store.write(c.key, c.stored);
    auto frame = std::string(c.key) == AppConfig::miniFrameKey ? config.savedMiniWindowFrame()
                                                              : config.savedFullWindowFrame();
    EXPECT_EQ(frame, c.expected) << c.stored;
  }
}

TEST(RectTextTest, WrittenFramesReadBackUnchanged) {
  // The text form is "{{x, y}, {width, height}}". Fractions such as 0.1 must come back equal as
  // doubles, so the writer cannot lose precision.
  const Rect frames[] = {{1076, 18, 344, 242}, {-10.5, 0.25, 1440, 900}, {0.1, 0.2, 0.3, 0.4}};
  for (const Rect& frame : frames) EXPECT_EQ(rectFromString(rectToString(frame)), frame);
  EXPECT_EQ(rectToString({1076, 18, 344, 242}), "{{1076, 18}, {344, 242}}");
}

TEST_F(AppConfigTest, MiniFrameWriteOfNothingRemovesTheKey) {
  config.setSavedMiniWindowFrame(Rect{1, 2, 300, 200});
  EXPECT_TRUE(config.savedMiniWindowFrame());
  // Writing nullopt removes the key rather than storing empty text.
  config.setSavedMiniWindowFrame(std::nullopt);
  EXPECT_FALSE(store.read(AppConfig::miniFrameKey));
}

TEST_F(AppConfigTest, AllowedAppLinksRead) {
  using Links = std::vector<AllowedAppLink>;
  // Entries are separated by ';'. Each is a scheme, trimmed and lowercased, optionally followed by
  // one space and an http or https origin that may have a port but no path. Empty entries are
  // skipped and exact repeats dropped, but a scheme with an origin and the same scheme without one
  // are two entries. Schemes may hold '-', '+' and '.'. One bad entry (an inner space, a leading
  // digit, a comma, a non-ASCII letter, a colon, a path, an ftp origin, two origins) makes the
  // whole list read empty.
  const std::pair<const char*, Links> cases[] = {
      {"zoommtg;mailto;", {{"zoommtg", ""}, {"mailto", ""}}},
      {" ZoomMtg ; tel", {{"zoommtg", ""}, {"tel", ""}}},
      {"tel;;tel;", {{"tel", ""}}},
      {"", {}},
      {"ms-teams;web+app;x.y", {{"ms-teams", ""}, {"web+app", ""}, {"x.y", ""}}},
      {"zoommtg https://campus.example:8443;zoommtg", {{"zoommtg", "https://campus.example:8443"},
                                                       {"zoommtg", ""}}},
      // A value that is not such a list reads as none at all.
      {"zoommtg;mail to", {}},
      {"zoommtg;1tel", {}},
      {"zoommtg,mailto", {}},
      {"zoommtg;télé", {}},
      {"zoommtg:;tel", {}},
      {"zoommtg https://campus.example/path", {}},
      {"zoommtg ftp://campus.example", {}},
      {"zoommtg https://a.example https://b.example", {}},
  };
  // With the key absent, the list is empty.
  EXPECT_EQ(config.allowedAppLinks(), Links{}) << "absent";
  for (const auto& [stored, expected] : cases) {
    store.write(AppConfig::allowedLinkSchemesKey, stored);
    EXPECT_EQ(config.allowedAppLinks(), expected) << stored;
  }
}

TEST_F(AppConfigTest, AllowingAnAppLinkAddsItOnce) {
  // The scheme is lowercased, so the third call repeats the first and adds nothing. An invalid
  // scheme or origin is ignored. Every stored entry ends with ';'.
  config.allowAppLink("ZoomMtg", "https://campus.example");
  config.allowAppLink("tel", "http://campus.example:8080");
  config.allowAppLink("zoommtg", "https://campus.example");
  config.allowAppLink("not a scheme", "https://campus.example");
  config.allowAppLink("tel", "not an origin");
  EXPECT_EQ(store.values[AppConfig::allowedLinkSchemesKey],
            "zoommtg https://campus.example;tel http://campus.example:8080;");
  // An unreadable stored list is replaced by the new entry alone, not appended to.
  store.write(AppConfig::allowedLinkSchemesKey, "broken value!");
  config.allowAppLink("tel", "https://campus.example");
  const std::vector<AllowedAppLink> replaced{{"tel", "https://campus.example"}};
  EXPECT_EQ(config.allowedAppLinks(), replaced) << "a broken list is replaced";
}

TEST_F(AppConfigTest, FrameMediaAnswersKeptPerOriginAndDevice) {
  EXPECT_TRUE(config.frameMediaAnswers().empty());
  // Each origin and device pair keeps only its latest answer, so the microphone's allow becomes
  // deny. An invalid origin is not stored. Entries are stored as "origin device allow|deny;".
  config.rememberFrameMediaAnswer({"https://board.example", MediaDevice::Microphone, true});
  config.rememberFrameMediaAnswer({"https://board.example", MediaDevice::Camera, false});
  config.rememberFrameMediaAnswer({"https://board.example", MediaDevice::Microphone, false});
  config.rememberFrameMediaAnswer({"not an origin", MediaDevice::Screen, true});
  EXPECT_EQ(store.values[AppConfig::frameMediaAnswersKey],
            "https://board.example camera deny;https://board.example microphone deny;");
  // An unknown answer, a missing device, an unknown device or an origin without a scheme makes the
  // whole list read empty.
  for (const char* broken : {"https://board.example camera maybe;", "https://board.example;",
                             "https://board.example speaker allow;", "board camera allow"}) {
    store.write(AppConfig::frameMediaAnswersKey, broken);
    EXPECT_TRUE(config.frameMediaAnswers().empty()) << broken;
  }
  config.clearFrameMediaAnswers();
  EXPECT_FALSE(store.read(AppConfig::frameMediaAnswersKey));
}

TEST(AppConfigVersionTest, AppVersionFallsBackWhenTheBuildNamesNone) {
  // The FakePlatform supplies the settings store. An empty version name and no version at all both
  // read "8.5.0", the same as naming it.
  FakePlatform platform;
  for (const char* version : {"", "8.5.0"}) {
    AppConfig config{platform.settings, {kDefault, kFallback}, version};
    EXPECT_EQ(config.appVersion(), "8.5.0");
  }
  AppConfig unnamed{platform.settings, {kDefault, kFallback}};
  EXPECT_EQ(unnamed.appVersion(), "8.5.0");
}

}  // namespace
}  // namespace tilewick
