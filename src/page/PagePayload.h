#pragma once

#include "base/Json.h"

#include <optional>

namespace tilewick {

// How the core reads the flags and numbers of a page's message. The page's contract delivers
// numbers and booleans as one kind of value, so either stands in for the other: a number is a
// flag that is off at 0 and on otherwise, a flag is the number 0 or 1. A NaN is not a number
// the page can mean as a flag: it reads as no flag at all.
std::optional<bool> pageFlag(const JsonValue& value);
std::optional<double> pageNumber(const JsonValue& value);

// The same for a member of a message object; a missing member, or one of another kind (text,
// null, a list, an object), reads as nothing.
std::optional<bool> pageFlagMember(const JsonValue& object, const char* name);
std::optional<double> pageNumberMember(const JsonValue& object, const char* name);

}  // namespace tilewick
