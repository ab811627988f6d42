#include "base/PageFunctionCall.h"

#include "base/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace tilewick {
namespace {

using namespace std::string_literals;

// Texts from outside (an application's name, a room, a server address) reach the page as JSON
// arguments written by the JSON writer. Whichever way the call travels, as data or written into
// a script, each argument stays one value: no text closes its string, the argument list or the
// statement, and the page reads back exactly what was sent.
TEST(PageFunctionCallTest, DataNeverLeavesItsArgument) {
  std::string everyAscii;
  for (int c = 1; c < 128; ++c) everyAscii += static_cast<char>(c);
  const std::string hostile[] = {
      "\");alert(1);//",
      "');alert(1);//",
      "`${alert(1)}`",
      "\\\");alert(1);//",
      "\\",
      "line\nbreak\rreturn",
      "separators \u2028 and \u2029",
      "</script><script>alert(1)</script>",
      "<!-- -->",
      "*/ alert(1) /*",
      "\0 NUL"s,
      "北 😀 \u200d",
      everyAscii,
      "",
  };
  const std::string prefix = "window.__onNativeActivity?.(";
  for (const std::string& text : hostile) {
    const JsonValue object = {{"appName", text}, {text, true}};
    const std::optional<std::string> argument = toCompactJson(object);
    const std::optional<std::string> bare = toCompactJson(JsonValue(text));
    ASSERT_TRUE(argument && bare) << text;
    const PageFunctionCall call{"__onNativeActivity", {*argument, *bare, "1"}};

    EXPECT_EQ(JsonValue::parse(call.argumentsArray()), JsonValue::array({object, text, 1}))
        << text;
    const std::string script = call.asScript();
    ASSERT_EQ(script.rfind(prefix, 0), 0u) << script;
    ASSERT_GE(script.size(), prefix.size() + 2);
    EXPECT_EQ(script.substr(script.size() - 2), ");") << script;
    // Between the parentheses stands exactly the array's contents: one list of three values.
    const std::string list = script.substr(prefix.size(), script.size() - prefix.size() - 2);
    EXPECT_EQ("[" + list + "]", call.argumentsArray()) << script;
    // No raw line break, which would end a string literal in a script (U+2028 and U+2029 may
    // stand raw: the engine's string literals take them, as JSON.parse does).
    EXPECT_EQ(script.find_first_of("\n\r"), std::string::npos) << script;
  }
}

}  // namespace
}  // namespace tilewick
