#pragma once

#include "base/Json.h"

#include <jsc/jsc.h>

#include <cstddef>
#include <optional>
#include <string>

namespace tilewick {

// Bounds of one conversion. Page messages are small; these only stop a hostile page from
// making the client walk without end (deep nesting, huge sparse arrays, shared sub-objects that
// multiply into an exponential tree).
inline constexpr int kJavaScriptValueMaxDepth = 64;
inline constexpr std::size_t kJavaScriptValueMaxCount = 100000;

// The JSON value of a JavaScript value as the page posted it: objects become objects (their
// enumerable property names), arrays arrays (holes read as null), strings strings, booleans
// booleans, numbers numbers (NaN and the infinities kept as such), null and undefined null.
// Functions, symbols and other values without a JSON form read as null, and so does a reference
// back to an object that encloses it, a value nested deeper than kJavaScriptValueMaxDepth and
// every value past the first kJavaScriptValueMaxCount. A null pointer reads as null. Never throws.
JsonValue jsonFromJavaScriptValue(JSCValue* value);

// One property of an object the client's own scripts posted: its text, or nothing when it is
// missing or no string.
std::optional<std::string> stringProperty(JSCValue* object, const char* name);
// True only for the boolean true.
bool booleanProperty(JSCValue* object, const char* name);

}  // namespace tilewick
