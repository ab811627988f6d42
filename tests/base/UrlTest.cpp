#include "base/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tilewick {
namespace {

using Text = std::optional<std::string>;
using Items = std::vector<QueryItem>;

// Addresses whose parts the client reads: the campus server, the document that posts, a link.
TEST(UrlTest, ReferencesSplitIntoTheirParts) {
  struct Case {
    const char* text;
    Text scheme, host, port;
    std::string path;
    Text query, fragment;
    const char* written;  // what toString() gives back; nullptr: the text itself
  };
  const Case cases[] = {
      {"https://campus.example.test", "https", "campus.example.test", {}, "", {}, {}, nullptr},
      {"http://127.0.0.1:8123/Room?room=a&x=1#top", "http", "127.0.0.1", "8123", "/Room",
       "room=a&x=1", "top", nullptr},
      // Case is kept as written; whoever compares origins lowers scheme and host itself.
      {"HTTP://Campus.Example.TEST/Path", "HTTP", "Campus.Example.TEST", {}, "/Path", {}, {},
       nullptr},
      // IPv6 literals keep their brackets, so that "host:port" reads back unambiguously.
      {"http://[::1]:8080/x", "http", "[::1]", "8080", "/x", {}, {}, nullptr},
      {"https://[2001:db8::7]/", "https", "[2001:db8::7]", {}, "/", {}, {}, nullptr},
      {"http://[::ffff:192.0.2.1]", "http", "[::ffff:192.0.2.1]", {}, "", {}, {}, nullptr},
      // User information is no part of the host, even when it looks like one.
      {"http://user:pa%20ss@host.example:81/", "http", "host.example", "81", "/", {}, {}, nullptr},
      {"http://campus.example.test@evil.example/", "http", "evil.example", {}, "/", {}, {},
       nullptr},
      // An empty port is no port.
      {"http://host.example:/p", "http", "host.example", {}, "/p", {}, {}, "http://host.example/p"},
      {"http://[::1]:", "http", "[::1]", {}, "", {}, {}, "http://[::1]"},
      {"http:///path", "http", "", {}, "/path", {}, {}, nullptr},
      {"file:///etc/passwd", "file", "", {}, "/etc/passwd", {}, {}, nullptr},
      // Without a scheme: a network-path reference, a relative path, a name before a colon.
      {"//campus.example/x", {}, "campus.example", {}, "/x", {}, {}, nullptr},
      {"campus.example/x", {}, {}, {}, "campus.example/x", {}, {}, nullptr},
      {"a/b:c", {}, {}, {}, "a/b:c", {}, {}, nullptr},
      {"localhost:8080", "localhost", {}, {}, "8080", {}, {}, nullptr},
      {"?room=a", {}, {}, {}, "", "room=a", {}, nullptr},
      {"", {}, {}, {}, "", {}, {}, nullptr},
      // Schemes without an authority.
      {"mailto:team@example.test", "mailto", {}, {}, "team@example.test", {}, {}, nullptr},
      {"javascript:alert(1)", "javascript", {}, {}, "alert(1)", {}, {}, nullptr},
      // The first "#" ends the query; the first "?" the path, also before any "/".
      {"http://a.example/?q#f?g/h", "http", "a.example", {}, "/", "q", "f?g/h", nullptr},
      {"http://a.example#?room=x", "http", "a.example", {}, "", {}, "?room=x", nullptr},
      {"http://a.example?b/c", "http", "a.example", {}, "", "b/c", {}, nullptr},
      // Escapes are kept as they came, in every part.
      {"http://ex%41mple.test/%7Euser?a=%2F#%20", "http", "ex%41mple.test", {}, "/%7Euser",
       "a=%2F", "%20", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = Url::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->port(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->query(), c.query) << c.text;
    EXPECT_EQ(url->fragment(), c.fragment) << c.text;
    EXPECT_EQ(url->toString(), c.written ? c.written : c.text) << c.text;
  }
}

TEST(UrlTest, TextsThatAreNoReferenceDoNotParse) {
  using namespace std::string_literals;
  const std::string texts[] = {
      // Blanks and line breaks anywhere, also at the ends.
      "http://a b/", "http://a.example/a b", " http://a.example/", "http://a.example/\t",
      "http://a.example/?x=1\nmap=2", "http://a.example/\r", "http://a.example/\0x"s,
      "http://a.example/\x7f",
      // Stray or broken escapes.
      "http://a.example/%", "http://a.example/%4", "http://a.example/%zz", "http://a.example/?x=%G0",
      "http://a.example/#%", "http://a.example%/",
      // Characters outside the ASCII set, unescaped.
      "http://例子.测试/", "http://a.example/é", "http://a.example/?room=北",
      // Characters no part may hold.
      "http://a.example/|", "http://a.example/<script>", "http://a.example/\"",
      "http://a.example/{}", "http://a.example/^", "http://a.example/`", "http://a.example/b#c#d",
      "http://evil.example\\@good.example/", "http:\\\\evil.example",
      // Broken authorities: brackets, ports, user information.
      "http://[::1/", "http://[::1]x/", "http://[::1]:80a/", "http://::1/", "http://host:8o80/",
      "http://host:-1/", "http://host:+80/", "http://a@b@c/", "http://us er@host/",
      "http://[::1]:8080@evil.example/",
      "http://[fe80::1%25eth0]/",  // zone identifiers are not read
      // Schemes that are no scheme name.
      "1http://a/", ":no-scheme", "ht tp://a/", "ht_tp://a/", "-x:y"};
  for (const std::string& text : texts) {
    EXPECT_FALSE(Url::parse(text)) << '"' << text << '"';
  }
}

// Between brackets stands an IP literal (an IPv6 address, or "v" and a version for a future
// kind), never a name: "[campus.example.test]" is no host.
TEST(UrlTest, BracketsHoldOnlyAddresses) {
  for (const char* text : {"http://[campus.example.test]/", "http://[]/", "http://[:]:80/",
                           "http://[1.2.3.4]/", "http://[::1::2]/", "http://[1:2:3:4:5:6:7:8:9]/",
                           "http://[1:2:3:4:5:6:7]/", "http://[12345::1]/", "http://[::1:]/",
                           "http://[::ffff:1.2.3.256]/", "http://[::ffff:1.2.3]/",
                           "http://[1:2:3:4:5:6:7::8]/", "http://[::ffff:01.2.3.4]/"}) {
    EXPECT_FALSE(Url::parse(text)) << text;
  }
  for (const char* text : {"http://[::1]/", "http://[::]:80/", "http://[1:2:3:4:5:6:7:8]/",
                           "http://[fe80::a:B:c]/", "http://[::ffff:127.0.0.1]/",
                           "http://[1::]/", "http://[1:2:3:4:5:6::7]/",
                           "http://[1:2:3:4:5:6:1.2.3.4]/"}) {
    EXPECT_TRUE(Url::parse(text)) << text;
  }
}

TEST(UrlTest, QueryItemsSplitAtAmpersandsThenDecode) {
  struct Case {
    const char* text;
    Items items;
  };
  const Case cases[] = {
      {"https://a.example/", {}},
      {"https://a.example/?room=a&map=b", {{"room", "a"}, {"map", "b"}}},
      {"https://a.example/?room", {{"room", std::nullopt}}},
      {"https://a.example/?room=", {{"room", ""}}},
      {"https://a.example/?=x", {{"", "x"}}},
      {"https://a.example/?a=1=2", {{"a", "1=2"}}},
      {"https://a.example/?a=1&&b", {{"a", "1"}, {"", std::nullopt}, {"b", std::nullopt}}},
      // An escaped separator is part of its value: no value splits into further items.
      {"https://a.example/?a=%26b%3Dc%23d", {{"a", "&b=c#d"}}},
      {"https://a.example/?r%6Fom=x", {{"room", "x"}}},
      // "+" is a plus sign, not a blank; escapes may be lower case.
      {"https://a.example/?a=b+c&d=%2B%20", {{"a", "b+c"}, {"d", "+ "}}},
      {"https://a.example/?y=%e5%8c%97", {{"y", "北"}}},
      {"https://a.example/?z=%00", {{"z", std::string(1, '\0')}}},
      // A query-looking fragment is no query.
      {"https://a.example/#room=a", {}},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = Url::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->queryItems(), c.items) << c.text;
  }
}

// Whatever a value holds, written into a query and read back it is the same items again.
TEST(UrlTest, QueryItemsSurviveWritingWhateverTheyHold) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const Items items = {
      {"room", "a&map=evil#x"}, {"flag", std::nullopt}, {"", ""},   {"a=b", "%41%zz%"},
      {"y", "北 😀+"},           {"bytes", everyByte},    {"k", "?/"},
  };
  const Url written = Url::parse("https://a.example/app?old=1#frag")->withQueryItems(items);
  const std::string text = written.toString();
  const std::optional<Url> read = Url::parse(text);
  ASSERT_TRUE(read) << text;
  EXPECT_EQ(read->queryItems(), items);
  EXPECT_EQ(read->path(), "/app");
  EXPECT_EQ(read->fragment(), "frag");

  EXPECT_EQ(percentEncodeQueryComponent("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(percentEncodeQueryComponent("&=+ /?#%\xff"), "%26%3D%2B%20%2F%3F%23%25%FF");
  EXPECT_EQ(percentDecode(percentEncodeQueryComponent(everyByte)), everyByte);
}

TEST(UrlTest, DecodingLeavesIncompleteEscapesAlone) {
  const std::pair<const char*, std::string> cases[] = {
      {"%41%42", "AB"}, {"%", "%"},     {"100%", "100%"}, {"%4", "%4"},
      {"%zz", "%zz"},   {"%%41", "%A"}, {"%4%41", "%4A"}, {"a+b", "a+b"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percentDecode(text), decoded) << text;
}

TEST(UrlTest, SchemeNames) {
  const std::pair<const char*, bool> cases[] = {
      {"http", true},  {"a", true},     {"web+campus", true}, {"x-y.z", true}, {"A1", true},
      {"", false},     {"1a", false},   {"+a", false},        {"a_b", false},  {"a b", false},
      {"é", false},    {"a:", false},   {"zoom mtg", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isUrlSchemeName(text), expected) << text;
}

// The fallback server takes over an address: path, query and fragment stay, and nothing of the
// old server's authority does, its user information included.
TEST(UrlTest, AnotherOriginReplacesTheWholeAuthority) {
  const std::pair<const char*, const char*> origins[] = {
      {"https://new.example:8443/ignored?x#y", "https://new.example:8443/p?q=1#f"},
      {"https://new.example", "https://new.example/p?q=1#f"},
      {"http://u@[::1]:81", "http://u@[::1]:81/p?q=1#f"},
  };
  const Url old = *Url::parse("http://me:secret@old.example:80/p?q=1#f");
  for (const auto& [origin, expected] : origins) {
    EXPECT_EQ(old.withOrigin(*Url::parse(origin)).toString(), expected) << origin;
  }
  // Equality is of the written form: no case folding, an empty port is no port.
  EXPECT_NE(*Url::parse("HTTP://a.example"), *Url::parse("http://a.example"));
  EXPECT_EQ(*Url::parse("http://a.example:/"), *Url::parse("http://a.example/"));
}

}  // namespace
}  // namespace tilewick
