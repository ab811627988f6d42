#include "base/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tilewick {
namespace {

using namespace std::string_literals;

// What the page is handed: JSON text that JSON.parse reads as the value meant.
TEST(JsonTest, CompactTextOfEveryKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::pair<JsonValue, std::string> cases[] = {
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      {0, "0"},
      {42, "42"},
      {-0.0, "-0.0"},
      {42.5, "42.5"},
      {1e300, "1e+300"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      // JSON has no text for them: written as JSON.stringify writes them.
      {nan, "null"},
      {infinity, "null"},
      {-infinity, "null"},
      {"", R"("")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {"\x01\x1f"s + '\0', R"("\u0001\u001f\u0000")"},
      // Everything else as it stands: DEL, non-ASCII text, the line separators.
      {"\x7f", "\"\x7f\""},
      {"北 😀 \u2028\u2029", "\"北 😀 \u2028\u2029\""},
      {"</script><!--", R"("</script><!--")"},
      {JsonValue::object(), "{}"},
      {JsonValue::array(), "[]"},
      // Members in name order, nothing between the tokens.
      {JsonValue{{"b", 1}, {"a", {true, nullptr, "x"}}, {"北", JsonValue::object()}},
       R"({"a":[true,null,"x"],"b":1,"北":{}})"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(toCompactJson(value), text) << text;
  }
}

// Text that is not UTF-8 has no JSON text; wherever it sits, the whole value has none.
TEST(JsonTest, TextThatIsNotUtf8GivesNothing) {
  const std::string broken[] = {
      "\x80",              // a lone continuation byte
      "\xff",              // never a UTF-8 byte
      "a\xe5\x8c",         // cut short
      "\xc0\xaf",          // "/" in two bytes (overlong)
      "\xed\xa0\x80",      // a UTF-16 surrogate
      "\xf4\x90\x80\x80",  // past U+10FFFF
  };
  for (const std::string& text : broken) {
    EXPECT_FALSE(toCompactJson(JsonValue(text))) << "text";
    EXPECT_FALSE(toCompactJson(JsonValue{{"ok", 1}, {text, 2}})) << "member name";
    EXPECT_FALSE(toCompactJson(JsonValue{{"list", {1, {{"deep", text}}}}})) << "nested";
  }
  // The ends of the range are fine.
  EXPECT_EQ(toCompactJson(JsonValue("\xef\xbf\xbf\xf4\x8f\xbf\xbf")),
            "\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\"");
}

// Far deeper than any message the relay hands over.
TEST(JsonTest, DeepNestingIsWrittenWhole) {
  constexpr int kDepth = 5000;
  JsonValue value;
  JsonValue* innermost = &value;
  for (int level = 0; level < kDepth; ++level) {
    innermost = level % 2 ? &(*innermost)[0] : &(*innermost)["k"];
  }
  *innermost = "core";
  const std::optional<std::string> text = toCompactJson(value);
  ASSERT_TRUE(text);
  EXPECT_EQ(JsonValue::parse(*text), value);
}

// A page message is read member by member; a member of another kind is as good as missing, so
// a page cannot turn "1" into true or "true" into a number.
TEST(JsonTest, MembersOfAnotherKindReadAsMissing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const JsonValue message = {
      {"text", "a"}, {"empty", ""}, {"yes", true}, {"no", false},     {"int", 3},
      {"zero", 0},   {"half", 0.5}, {"nan", nan},  {"inf", infinity}, {"null", nullptr},
      {"object", {{"k", 1}}},        {"array", {1, 2}},               {"numberText", "1"},
      {"trueText", "true"},          {"big", std::numeric_limits<std::uint64_t>::max()},
      {"北", "north"},
  };
  struct Expected {
    const char* name;
    std::optional<std::string> text;
    std::optional<bool> boolean;
    std::optional<double> number;
    bool object;
  };
  const Expected cases[] = {
      {"text", "a", {}, {}, false},
      {"empty", "", {}, {}, false},
      {"numberText", "1", {}, {}, false},
      {"trueText", "true", {}, {}, false},
      {"北", "north", {}, {}, false},
      {"yes", {}, true, {}, false},
      {"no", {}, false, {}, false},
      {"int", {}, {}, 3, false},
      {"zero", {}, {}, 0, false},
      {"half", {}, {}, 0.5, false},
      {"inf", {}, {}, infinity, false},
      {"big", {}, {}, 18446744073709551615.0, false},
      {"object", {}, {}, {}, true},
      {"array", {}, {}, {}, false},
      {"null", {}, {}, {}, false},
      {"missing", {}, {}, {}, false},
      {"Text", {}, {}, {}, false},  // names are compared exactly
  };
  for (const Expected& c : cases) {
    EXPECT_EQ(textMember(message, c.name), c.text) << c.name;
    EXPECT_EQ(booleanMember(message, c.name), c.boolean) << c.name;
    EXPECT_EQ(numberMember(message, c.name), c.number) << c.name;
    EXPECT_EQ(objectMember(message, c.name) != nullptr, c.object) << c.name;
  }
  // NaN is a number like any other; whoever takes it bounds it.
  const std::optional<double> notANumber = numberMember(message, "nan");
  ASSERT_TRUE(notANumber);
  EXPECT_TRUE(std::isnan(*notANumber));
  EXPECT_EQ(objectMember(message, "object"), &message["object"]);

  // What is no object has no members at all.
  const JsonValue notObjects[] = {JsonValue::array({"text", "a"}), "text", nullptr, 1, true};
  for (const JsonValue& value : notObjects) {
    EXPECT_FALSE(textMember(value, "text")) << value;
    EXPECT_FALSE(booleanMember(value, "yes")) << value;
    EXPECT_FALSE(numberMember(value, "int")) << value;
    EXPECT_FALSE(objectMember(value, "object")) << value;
  }
}

}  // namespace
}  // namespace tilewick
