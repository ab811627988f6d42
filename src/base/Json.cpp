/*
 * Wraps nlohmann::json so callers get an optional or a null pointer instead of exceptions. dump()
 * failures become nullopt, and each member lookup returns nothing for a non-object, a missing name
 * or a member of the wrong kind.
 */
#include "base/Json.h"

namespace tilewick {

std::optional<std::string> toCompactJson(const JsonValue& value) {
  try {
    // With no indent argument dump() writes the compact form; its failures are all caught through
    // the library's base exception type.
    return value.dump();
  } catch (const JsonValue::exception&) {
    return std::nullopt;
  }
}

namespace {
const JsonValue* member(const JsonValue& object, const char* name) {
  // An array, number or null has no members, so it yields nothing rather than being searched.
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}
}  // namespace

std::optional<std::string> textMember(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> booleanMember(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<double> numberMember(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  if (!value || !value->is_number()) return std::nullopt;
  // is_number covers integer, unsigned and floating kinds alike, so an integer 3 reads back as
  // 3.0.
  return value->get<double>();
}

const JsonValue* objectMember(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  return value && value->is_object() ? value : nullptr;
}

}  // namespace tilewick
