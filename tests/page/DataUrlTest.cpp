/*
 * Checks the strict base64 decoder and the data URL decoder built on it. Only complete groups of
 * four characters with correct padding decode; unpadded, over-padded, joined, whitespace or
 * non-alphabet input gives no value.
 */
#include "page/DataUrl.h"
#include "page/ImageSaving.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tilewick {
namespace {

TEST(DataUrlTest, StrictBase64AndTheSizeLimit) {
  EXPECT_EQ(decodeStrictBase64(""), std::string());
  EXPECT_EQ(decodeStrictBase64("YQ=="), "a");
  EXPECT_EQ(decodeStrictBase64("YWI="), "ab");
  EXPECT_EQ(decodeStrictBase64("YWJj"), "abc");
  EXPECT_EQ(decodeStrictBase64("+/+/"), std::string("\xfb\xff\xbf", 3));
  for (const char* bad : {"YQ", "YQ=", "Y===", "====", "YQ==YQ==", "YW\tJj", "YWJ\xc3"}) {
    EXPECT_FALSE(decodeStrictBase64(bad).has_value()) << bad;
  }
  EXPECT_EQ(decodeDataUrlBytes("data:,YWJj", 3), "abc");
  EXPECT_EQ(decodeDataUrlBytes("data:,YWI=", 2), "ab");
  // "YWJj" decodes to three bytes, so a limit of two refuses it, while a limit equal to the
  // decoded size is accepted.
  EXPECT_FALSE(decodeDataUrlBytes("data:,YWJj", 2).has_value()) << "one byte too many";
  EXPECT_FALSE(decodeDataUrlBytes("no comma", 100).has_value());
  // With two commas the payload after the first one is "b,YWJj", which is not base64, so nothing
  // is returned.
  EXPECT_EQ(decodeDataUrlBytes("a,b,YWJj", 100), std::nullopt) << "only the first comma ends the header";
  EXPECT_EQ(ImageSaving::kMaximumSavedImageBytes, 64u * 1024 * 1024);
}

}  // namespace
}  // namespace tilewick
