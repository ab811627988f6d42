/*
 * Checks that nativeActivityPageCall turns an activity snapshot into one call of the page function
 * __onNativeActivity, whose single argument is a compact JSON object. It also checks that names
 * survive escaping, that text which is not UTF-8 yields no call, and how a PageFunctionCall is
 * written as a script or as an argument array.
 */
#include "activity/NativeActivitySnapshot.h"

#include <gtest/gtest.h>

namespace tilewick {
namespace {

// A typing snapshot with fixed counters and category; only the application name varies between
// tests.
NativeActivitySnapshot sample(std::string name) {
  NativeActivitySnapshot snapshot;
  snapshot.state = "typing";
  snapshot.typing = true;
  snapshot.kpm = 42;
  snapshot.deltaKeys = 3;
  snapshot.idleSec = 86400;
  snapshot.appName = std::move(name);
  snapshot.appCategory = "dev";
  return snapshot;
}

// The one argument of the page call, read back as the page would.
JsonValue argumentOf(const PageFunctionCall& call) {
  EXPECT_EQ(call.function, "__onNativeActivity");
  EXPECT_EQ(call.jsonArguments.size(), 1u);
  return JsonValue::parse(call.jsonArguments.at(0));
}

// Twelve members: three strings, six booleans and three integers. The sample's strings hold no
// space, so any space in the argument text would come from formatting.
TEST(NativeActivitySnapshotTest, PageCallCarriesAllTwelveMembersWithTheirTypes) {
  auto call = nativeActivityPageCall(sample(""));
  ASSERT_TRUE(call);
  JsonValue object = argumentOf(*call);
  ASSERT_EQ(object.size(), 12u);
  EXPECT_EQ(object["state"], "typing");
  EXPECT_EQ(object["appName"], "");
  EXPECT_EQ(object["appCategory"], "dev");
  for (const char* flag : {"typing", "mouseActive", "micInUse", "audioOutActive", "screenLocked",
                           "trustedCounter"}) {
    EXPECT_TRUE(object[flag].is_boolean()) << flag;
  }
  EXPECT_EQ(object["typing"], true);
  EXPECT_EQ(object["micInUse"], false);
  for (const char* counter : {"kpm", "deltaKeys", "idleSec"}) {
    EXPECT_TRUE(object[counter].is_number_integer()) << counter;
  }
  EXPECT_EQ(object["kpm"], 42);
  EXPECT_EQ(object["idleSec"], 86400);
  EXPECT_EQ(call->jsonArguments[0].find(' '), std::string::npos);  // compact
}

TEST(NativeActivitySnapshotTest, NamesArriveUnchanged) {
  // Each name holds something JSON or a script context must escape (quotes, backslash, a closing
  // script tag, U+2028, a newline, an apostrophe) or multi-byte text. Parsing the argument back
  // must give the same bytes.
  for (std::string name : {"Say \"hi\" \\ </script>", "飞书会议", "\U0001F468\u200D\U0001F4BB dev",
                           "line\u2028sep\nnext", "'single'"}) {
    auto call = nativeActivityPageCall(sample(name));
    ASSERT_TRUE(call) << name;
    EXPECT_EQ(argumentOf(*call)["appName"], name);
  }
}

TEST(NativeActivitySnapshotTest, WrittenAsAScriptTheCallIsTheOptionalCallOfThePageFunction) {
  PageFunctionCall call{"__onNativeActivity", {"{\"a\":\"x\\u2028y\"}"}};
  // Arguments are placed verbatim and joined by commas without spaces. The optional call ?.()
  // makes the script do nothing when the page has not defined the function.
  EXPECT_EQ(call.asScript(), "window.__onNativeActivity?.({\"a\":\"x\\u2028y\"});");
  EXPECT_EQ(call.argumentsArray(), "[{\"a\":\"x\\u2028y\"}]");
  PageFunctionCall two{"__setNativeMiniWindow", {"true", "false"}};
  EXPECT_EQ(two.asScript(), "window.__setNativeMiniWindow?.(true,false);");
  EXPECT_EQ(two.argumentsArray(), "[true,false]");
  EXPECT_EQ((PageFunctionCall{"__f", {}}).argumentsArray(), "[]");
}

TEST(NativeActivitySnapshotTest, TextThatIsNotUtf8GivesNoCall) {
  EXPECT_FALSE(nativeActivityPageCall(sample("bad \xff byte")));
}

}  // namespace
}  // namespace tilewick
