/*
 * Checks jsonFromJavaScriptValue on values evaluated in a bare JavaScriptCore context. Kinds must
 * be kept: booleans stay apart from numbers, and NaN and the infinities stay floating numbers.
 * Values with no JSON form read as null. Cycles, nesting past kJavaScriptValueMaxDepth,
 * multiplying shared subtrees and huge sparse arrays are cut off rather than walked whole. Each
 * test goes through convert, which also fails when the script left an exception.
 */
#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/web/JavaScriptValueConversion.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <string>

namespace tilewick {
namespace {

// Values made in a bare JavaScriptCore context: the same kind of JSCValue the web view hands
// over, without needing a display or a web process.
//
// WebKit is initialised first: a JavaScriptCore context made before it binds WebKit's main run
// loop to a private main context, and web views in the same test process then never hear from
// their web process. One context serves every test and lives as long as the process.
JSCContext* sharedContext() {
  // The immediately invoked lambda runs once, on first use, so the ordering described above holds
  // whichever test runs first; the context is never released.
  static JSCContext* const context = [] {
    webkit_web_context_get_default();
    return jsc_context_new();
  }();
  return context;
}

class JavaScriptValueConversionTest : public ::testing::Test {
 protected:
  JsonValue convert(const char* script) {
    // adopt takes over the reference evaluate returns, so the value is released when convert ends.
    auto value = GObjectRef<JSCValue>::adopt(jsc_context_evaluate(context_, script, -1));
    // Checking the exception names a script that threw, instead of leaving only a puzzling
    // comparison below.
    EXPECT_EQ(jsc_context_get_exception(context_), nullptr) << script;
    return jsonFromJavaScriptValue(value.get());
  }

  // Every test object takes the same context from sharedContext.
  JSCContext* const context_ = sharedContext();
};

TEST_F(JavaScriptValueConversionTest, PlainValuesKeepTheirKinds) {
  struct Case {
    const char* script;
    JsonValue expected;
  };
  // undefined, functions and symbols have no JSON form and must read as null, like null itself.
  const Case cases[] = {
      {"null", nullptr},
      {"undefined", nullptr},
      {"true", true},
      {"false", false},
      {"0", 0},
      {"1", 1},
      {"-2.5", -2.5},
      {"'text'", "text"},
      {"''", ""},
      {"'中文 😀 \"quoted\" \\\\'", "中文 😀 \"quoted\" \\"},
      {"(function () {})", nullptr},
      {"Symbol('s')", nullptr},
  };
  for (const Case& c : cases) {
    const JsonValue actual = convert(c.script);
    // The kind is checked on its own, so a 1 arriving as a float or a boolean arriving as a number
    // fails with its script named.
    EXPECT_EQ(actual.type(), c.expected.type()) << c.script;
    EXPECT_EQ(actual, c.expected) << c.script;
  }
}

TEST_F(JavaScriptValueConversionTest, TextWithAnEmbeddedNulArrivesWhole) {
  // Passing the length 3 keeps the NUL, so a conversion that stopped at it would compare unequal.
  EXPECT_EQ(convert("'a\\u0000b'"), JsonValue(std::string("a\0b", 3)));
}

TEST_F(JavaScriptValueConversionTest, NonFiniteNumbersStayNumbers) {
  const JsonValue value = convert("({nan: NaN, inf: Infinity, ninf: -Infinity, half: 0.5})");
  ASSERT_TRUE(value.is_object());
  // NaN never equals itself, so it is checked with isnan after confirming it is a float.
  ASSERT_TRUE(value["nan"].is_number_float());
  EXPECT_TRUE(std::isnan(value["nan"].get<double>()));
  ASSERT_TRUE(value["inf"].is_number_float());
  EXPECT_EQ(value["inf"].get<double>(), INFINITY);
  EXPECT_EQ(value["ninf"].get<double>(), -INFINITY);
  EXPECT_EQ(value["half"].get<double>(), 0.5);
}

TEST_F(JavaScriptValueConversionTest, BooleansAndNumbersStayDistinct) {
  const JsonValue value = convert("({t: true, f: false, one: 1, zero: 0})");
  EXPECT_TRUE(value["t"].is_boolean());
  EXPECT_TRUE(value["f"].is_boolean());
  EXPECT_TRUE(value["one"].is_number());
  EXPECT_TRUE(value["zero"].is_number());
  EXPECT_EQ(value["one"], 1);
  EXPECT_EQ(value["zero"], 0);
}

TEST_F(JavaScriptValueConversionTest, NestedObjectsAndArrays) {
  const JsonValue value =
      convert("({type: 'updateNativePrefs', patch: {roomID: 'r1', miniOpacity: 0.8, "
              "list: [1, 'x', true, null, [2, [3]], {deep: {er: 'yes'}}], gone: undefined}})");
  // The member set to undefined is kept as null inside an object.
  EXPECT_EQ(value, JsonValue::parse(R"({"type": "updateNativePrefs", "patch": {
      "roomID": "r1", "miniOpacity": 0.8, "gone": null,
      "list": [1, "x", true, null, [2, [3]], {"deep": {"er": "yes"}}]}})"));
}

TEST_F(JavaScriptValueConversionTest, EmptyContainersAndHoles) {
  EXPECT_EQ(convert("({})"), JsonValue::object());
  EXPECT_EQ(convert("[]"), JsonValue::array());
  // The hole keeps its place as null, so 3 stays at index 2.
  EXPECT_EQ(convert("[1, , 3]"), JsonValue::parse("[1, null, 3]"));
}

TEST_F(JavaScriptValueConversionTest, ReferencesBackUpTheTreeReadAsNull) {
  const JsonValue value = convert(
      "(() => { const o = {name: 'o', list: []}; o.self = o; o.list.push(o, {up: o}); return o; })()");
  // Each reference to an ancestor on the current path becomes null, wherever it sits below that
  // ancestor.
  EXPECT_EQ(value, JsonValue::parse(R"({"name": "o", "self": null, "list": [null, {"up": null}]})"));
}

TEST_F(JavaScriptValueConversionTest, SharedObjectsThatAreNotCyclesAreKept) {
  const JsonValue value = convert("(() => { const s = {v: 1}; return {a: s, b: [s]}; })()");
  // s is reached twice along separate paths but is never its own ancestor, so both copies are kept
  // in full.
  EXPECT_EQ(value, JsonValue::parse(R"({"a": {"v": 1}, "b": [{"v": 1}]})"));
}

TEST_F(JavaScriptValueConversionTest, NestingDeeperThanTheLimitReadsAsNull) {
  const JsonValue value =
      convert("(() => { let v = 'bottom'; for (let i = 0; i < 200; ++i) v = {v}; return v; })()");
  const JsonValue* level = &value;
  int depth = 0;
  // Counts the objects down the v chain. Of the 200 levels, only kJavaScriptValueMaxDepth may be
  // objects, and the level below them reads as null instead of 'bottom'.
  while (level->is_object()) {
    level = &(*level)["v"];
    ++depth;
  }
  EXPECT_EQ(depth, kJavaScriptValueMaxDepth);
  EXPECT_TRUE(level->is_null());
}

TEST_F(JavaScriptValueConversionTest, SharedSubtreesCannotMultiplyWithoutBound) {
  // 2^50 paths through 50 objects: the walk stops after its value budget.
  const JsonValue value = convert(
      "(() => { let v = {}; for (let i = 0; i < 50; ++i) v = {a: v, b: v}; return v; })()");
  // Only a bounded result is checked; the test passes by returning at all.
  EXPECT_TRUE(value.is_object());
}

TEST_F(JavaScriptValueConversionTest, HugeSparseArrayIsReadOnlyUpToTheBudget) {
  // The array claims a length of 4e9 but holds one element.
  const JsonValue value = convert("(() => { const a = []; a.length = 4e9; a[0] = 7; return a; })()");
  ASSERT_TRUE(value.is_array());
  EXPECT_LE(value.size(), kJavaScriptValueMaxCount);
  // The one real element still sits at index 0 after the cut.
  EXPECT_EQ(value[0], 7);
}

TEST_F(JavaScriptValueConversionTest, ThrowingGetterReadsAsNullAndLeavesNoException) {
  const JsonValue value = convert("({get bad() { throw new Error('no'); }, ok: 2})");
  EXPECT_EQ(value, JsonValue::parse(R"({"bad": null, "ok": 2})"));
  // The getter's exception must be cleared from the shared context, or it would fail the next
  // convert.
  EXPECT_EQ(jsc_context_get_exception(context_), nullptr);
}

TEST_F(JavaScriptValueConversionTest, NoValueReadsAsNull) {
  EXPECT_TRUE(jsonFromJavaScriptValue(nullptr).is_null());
}

}  // namespace
}  // namespace tilewick
