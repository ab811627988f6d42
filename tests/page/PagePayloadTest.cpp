/*
 * Tests the two readers that turn values from the page into a flag or a number. A boolean reads as
 * a number (1 or 0), and a number reads as a flag (zero is off, any other value is on). Other JSON
 * kinds read as neither. The member readers apply the same rules to one named key of an object and
 * give nothing when the key or the object is missing.
 */
#include "page/PagePayload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tilewick {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The table pins the conversions in both directions. -0.0 compares equal to zero, so it is off. A
// tiny or infinite number is nonzero, so it is on.
TEST(PagePayloadTest, FlagsAndNumbersStandForEachOther) {
  struct Case {
    JsonValue value;
    std::optional<bool> flag;
    std::optional<double> number;
  };
  const Case cases[] = {
      {true, true, 1},
      {false, false, 0},
      {0, false, 0},
      {-0.0, false, 0},
      {1, true, 1},
      {-1, true, -1},
      {0.5, true, 0.5},
      {1e-300, true, 1e-300},
      {kInfinity, true, kInfinity},
      {-kInfinity, true, -kInfinity},
      {std::numeric_limits<std::uint64_t>::max(), true, 18446744073709551615.0},
      {std::numeric_limits<std::int64_t>::min(), true, -9223372036854775808.0},
      // Other kinds stand for neither.
      {"1", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {nullptr, std::nullopt, std::nullopt},
      {JsonValue::array({1}), std::nullopt, std::nullopt},
      {JsonValue{{"value", true}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // dump() names the failing value, because the table has no case names.
    EXPECT_EQ(pageFlag(c.value), c.flag) << c.value.dump();
    EXPECT_EQ(pageNumber(c.value), c.number) << c.value.dump();
  }
}

// A NaN is what the page's conversion of something that is no number gives: a number still,
// but no flag.
TEST(PagePayloadTest, NaNIsANumberButNoFlag) {
  const JsonValue nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(pageFlag(nan), std::nullopt);
  ASSERT_TRUE(pageNumber(nan).has_value());
  EXPECT_TRUE(std::isnan(*pageNumber(nan)));
}

// A number member reads as a flag (3 is on) and a boolean as a number (false is 0). Text, null and
// missing keys give nothing.
TEST(PagePayloadTest, MembersReadLikeTheirValues) {
  const JsonValue message = {{"on", 3}, {"off", false}, {"text", "1"}, {"nothing", nullptr}};
  EXPECT_EQ(pageFlagMember(message, "on"), true);
  EXPECT_EQ(pageNumberMember(message, "off"), 0.0);
  EXPECT_EQ(pageFlagMember(message, "text"), std::nullopt);
  EXPECT_EQ(pageNumberMember(message, "nothing"), std::nullopt);
  EXPECT_EQ(pageFlagMember(message, "missing"), std::nullopt);
  // An array is never indexed by a key, even a numeric one.
  EXPECT_EQ(pageNumberMember(JsonValue::array({3}), "0"), std::nullopt) << "no object";
  EXPECT_EQ(pageFlagMember(JsonValue(1), "on"), std::nullopt) << "no object";
}

}  // namespace
}  // namespace tilewick
