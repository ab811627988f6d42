#include "app/DeepLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tilewick {
namespace {

using Text = std::optional<std::string>;

// What each link reads as, before the room is filtered and the values are cut (the shell's
// tests follow such links to the address the campus loads).
TEST(DeepLinkTest, OnlyTheQueryOfTheFirstLinkCounts) {
  struct Case {
    const char* what;
    std::string link;
    Text room, map, x, y;
  };
  const Case cases[] = {
      {"every item", "tilewick://open?room=Design%20Team&map=hq&x=12&y=7", "Design Team", "hq",
       "12", "7"},
      {"other items ignored", "tilewick://open?server=https://evil.example&room=a&Y=1", "a", {},
       {}, {}},
      // An escaped separator stays inside its value: no value adds or replaces an item.
      {"escaped separators", "tilewick://open?room=a%26map%3Devil%23x&x=1", "a&map=evil#x", {},
       "1", {}},
      {"escaped names", "tilewick://open?r%6Fom=a", "a", {}, {}, {}},
      {"a first item without value wins", "tilewick://open?room&room=a&x=&x=2", "", {}, "", {}},
      {"bytes as they came", "tilewick://open?room=%00&map=%E8%AE", std::string(1, '\0'),
       "\xe8\xae", {}, {}},
      // The fragment is no part of the query.
      {"fragment", "tilewick://open#room=a", {}, {}, {}, {}},
      {"items after the fragment", "tilewick://open?room=a#?map=b&x=1", "a", {}, {}, {}},
      {"query-looking path", "tilewick://open/room=a;map=b", {}, {}, {}, {}},
      // Scheme, authority and path are not looked at.
      {"upper case", "TILEWICK://OPEN?room=A", "A", {}, {}, {}},
      {"no slashes", "tilewick:open?map=hq", {}, "hq", {}, {}},
      {"no scheme", "?x=1", {}, {}, "1", {}},
      {"relative", "open?y=2", {}, {}, {}, "2"},
      {"credentials, port", "tilewick://me:pw@evil.example:8443/open?room=a", "a", {}, {}, {}},
      {"IPv6 host", "tilewick://[::1]:1/?map=hq", {}, "hq", {}, {}},
      {"script scheme", "javascript:alert(1)//?room=a", "a", {}, {}, {}},
      {"empty", "", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::optional<DeepLink> link =
        DeepLink::fromOpenedUrls({c.link, "tilewick://open?map=second"});
    ASSERT_TRUE(link) << c.what;
    EXPECT_EQ(*link, (DeepLink{c.room, c.map, c.x, c.y})) << c.what;
  }
}

// A link that is no URL opens nothing, also when a later one would.
TEST(DeepLinkTest, ABrokenFirstLinkIsNoLink) {
  using namespace std::string_literals;
  const std::string broken[] = {
      "tilewick://open?room=%zz",
      "tilewick://open?room=%",
      "tilewick://open?room=北",
      "tilewick://open?room=a\nmap=b",
      "tilewick://open?room=a\0map=b"s,
      "tilewick://exa mple/?room=a",
      "tilewick://open?room=a#b#c",
      "tilewick://[::1/?room=a",
      "tilewick://a@b@c/?room=a",
      "tilewick://open?room=<script>",
      "1tilewick://open?room=a",
  };
  for (const std::string& link : broken) {
    EXPECT_FALSE(DeepLink::fromOpenedUrls({link, "tilewick://open?room=fine"})) << link;
  }
}

}  // namespace
}  // namespace tilewick
