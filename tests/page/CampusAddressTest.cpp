/*
 * Tests buildCampusURL against a fake settings store: which server and room are used when settings
 * are stored or absent, how map, x and y are appended and percent-encoded, how long values are
 * cut, and how queryItems reads the values back. Each case writes the store directly, then builds
 * a URL through the same config.
 */
#include "fake/FakePlatform.h"
#include "page/CampusAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace tilewick {
namespace {

constexpr const char* kDefault = "https://campus.example.test";
constexpr const char* kFallback = "https://campus.example.workers.dev";

class CampusAddressTest : public ::testing::Test {
 protected:
  FakeSettingsStore store;
  // The default and fallback servers; the cases only reach the default, when no server is stored.
  AppConfig config{store, {kDefault, kFallback}};
};

TEST_F(CampusAddressTest, CampusAddressItems) {
  struct Case {
    const char* server;  // stored server text, or null for none
    const char* storedRoom;
    std::optional<std::string> room, map, x, y;
    std::string expected;
  };
  // No server gives the default with room=main. A stored query (old=1) is replaced, but its
  // fragment is kept. An empty room argument falls back to main rather than to the stored Lobby.
  // "Design Team" loses its space, and an empty y is left out. Reserved characters and the UTF-8
  // bytes of 北 are percent-encoded. A trailing slash is dropped. A bare "campus" is used as it
  // stands.
  const Case cases[] = {
      {nullptr, nullptr, {}, {}, {}, {}, std::string(kDefault) + "?room=main"},
      {"https://a.example/app?old=1#frag", "Lobby", {}, {}, {}, {},
       "https://a.example/app?room=Lobby#frag"},
      {"https://a.example", "Lobby", {}, "hq", "3", {}, "https://a.example?room=Lobby&map=hq&x=3"},
      {"https://a.example", "Lobby", "", {}, {}, {}, "https://a.example?room=main"},
      {"https://a.example", nullptr, "Design Team", {}, "12", "", "https://a.example?room=DesignTeam&x=12"},
      {"https://a.example", nullptr, {}, "a&b=c#d", "1 2", "北", 
       "https://a.example?room=main&map=a%26b%3Dc%23d&x=1%202&y=%E5%8C%97"},
      {"http://127.0.0.1:8080/", nullptr, {}, "", "", "", "http://127.0.0.1:8080?room=main"},
      {"campus", nullptr, {}, {}, {}, {}, "campus?room=main"},
  };
  for (const Case& c : cases) {
    // Cleared so a room or server stored by the previous case cannot carry over.
    store.values.clear();
    if (c.server) store.write(AppConfig::serverKey, c.server);
    if (c.storedRoom) store.write(AppConfig::roomKey, c.storedRoom);
    Url url = buildCampusURL(config, c.room, c.map, c.x, c.y);
    EXPECT_EQ(url.toString(), c.expected);
  }
}

// Map and position are cut like the room, after their 32nd character, whatever length a link
// brought; a value within the bound comes through unchanged, and no character is cut in two.
TEST_F(CampusAddressTest, CampusAddressBoundsMapAndPosition) {
  const auto repeat = [](const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  // 31 m plus 北 makes 32 characters and stays whole. 40 × 北 keeps 32 characters (96 bytes), so the
  // cut counts characters, not bytes. A lone 0xff byte counts as one each. 8 << 20 bytes of '7'
  // are cut to 32.
  const std::pair<std::string, std::string> cases[] = {
      {"valley", "valley"},
      {repeat("m", 32), repeat("m", 32)},
      {repeat("m", 31) + "北", repeat("m", 31) + "北"},
      {repeat("m", 33), repeat("m", 32)},
      {repeat("北", 40), repeat("北", 32)},
      {repeat("\xff", 40), repeat("\xff", 32)},
      {std::string(8 << 20, '7'), repeat("7", 32)},
  };
  for (const auto& [value, kept] : cases) {
    // items[0] is the room, so only items 1 to 3 (map, x, y) are checked.
    const auto items = buildCampusURL(config, "r", value, value, value).queryItems();
    ASSERT_EQ(items.size(), 4u);
    for (size_t item = 1; item < 4; ++item) {
      EXPECT_EQ(items[item].value, kept) << items[item].name << " of " << value.size() << " bytes";
    }
  }
}

// Parsing splits only on the encoded separators: & and = inside map, # in x, and + in y all come
// back literally.
TEST_F(CampusAddressTest, CampusAddressValuesComeBackWhole) {
  Url url = buildCampusURL(config, "r", "a&b=c", "#x", "y+z é");
  auto items = url.queryItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].value, "a&b=c");
  EXPECT_EQ(items[2].value, "#x");
  EXPECT_EQ(items[3].value, "y+z é");
}

}  // namespace
}  // namespace tilewick
