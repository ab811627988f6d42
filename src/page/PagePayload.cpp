/*
 * Reads loose values out of a page's message. The member lookup only searches objects, and
 * pageFlag and pageNumber convert booleans and numbers into each other. The Member helpers join a
 * lookup to a conversion, so a missing key and a value of any other kind both give nothing.
 */
#include "page/PagePayload.h"

#include <cmath>

namespace tilewick {
namespace {

const JsonValue* member(const JsonValue& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<bool> pageFlag(const JsonValue& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  // NaN compares unequal to 0, so without this check it would read as on.
  if (std::isnan(number)) return std::nullopt;
  return number != 0;
}

std::optional<double> pageNumber(const JsonValue& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<bool> pageFlagMember(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  return value ? pageFlag(*value) : std::nullopt;
}

std::optional<double> pageNumberMember(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  return value ? pageNumber(*value) : std::nullopt;
}

}  // namespace tilewick
