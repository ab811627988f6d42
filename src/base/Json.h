#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tilewick {

// The value a page message arrives as and a page call carries. Booleans, numbers (NaN
// included) and texts stay distinct kinds.
using JsonValue = nlohmann::json;

// Compact JSON text of a value, or nothing when it cannot be written (for example text that is
// not valid UTF-8). Never throws.
std::optional<std::string> toCompactJson(const JsonValue& value);

// Typed member access that treats a missing member and a member of another kind alike.
std::optional<std::string> textMember(const JsonValue& object, const char* name);
std::optional<bool> booleanMember(const JsonValue& object, const char* name);
std::optional<double> numberMember(const JsonValue& object, const char* name);
const JsonValue* objectMember(const JsonValue& object, const char* name);

}  // namespace tilewick
