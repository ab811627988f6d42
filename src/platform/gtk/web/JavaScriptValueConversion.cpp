#include "platform/gtk/web/JavaScriptValueConversion.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilewick {

namespace {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

using OwnedValue = GObjectRef<JSCValue>;
using OwnedBytes = std::unique_ptr<GBytes, BytesUnref>;

// Whole numbers that a double holds exactly stay integers, so they print as 42, not 42.0.
JsonValue jsonNumber(double number) {
  constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
  if (std::isfinite(number) && std::trunc(number) == number &&
      std::fabs(number) <= kExactIntegerLimit && !(number == 0 && std::signbit(number))) {
    return JsonValue(static_cast<std::int64_t>(number));
  }
  return JsonValue(number);
}

class ValueWalker {
 public:
  JsonValue walk(JSCValue* value, int depth) {
    if (!value || remaining_ == 0) return nullptr;
    --remaining_;

    if (jsc_value_is_boolean(value)) return static_cast<bool>(jsc_value_to_boolean(value));
    if (jsc_value_is_number(value)) return jsonNumber(jsc_value_to_double(value));
    if (jsc_value_is_string(value)) return text(value);
    if (!jsc_value_is_object(value) || jsc_value_is_function(value)) return nullptr;

    // The context hands out one wrapper per live object, and every ancestor is held alive on
    // this path, so the wrapper's address tells a reference back up the tree.
    if (depth >= kJavaScriptValueMaxDepth ||
        std::find(ancestors_.begin(), ancestors_.end(), value) != ancestors_.end()) {
      return nullptr;
    }
    ancestors_.push_back(value);
    JsonValue result = jsc_value_is_array(value) ? array(value, depth) : object(value, depth);
    ancestors_.pop_back();
    return result;
  }

 private:
  static JsonValue text(JSCValue* value) {
    // As bytes, so that a text with an embedded NUL arrives whole.
    OwnedBytes bytes(jsc_value_to_string_as_bytes(value));
    if (!bytes) return std::string();
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return data ? std::string(data, size) : std::string();
  }

  JsonValue array(JSCValue* value, int depth) {
    JsonValue result = JsonValue::array();
    const auto lengthValue = OwnedValue::adopt(readProperty(value, "length"));
    double length = lengthValue && jsc_value_is_number(lengthValue.get())
                        ? jsc_value_to_double(lengthValue.get())
                        : 0.0;
    if (!(length > 0)) return result;
    // A sparse array may claim billions of elements; never read more than the budget allows.
    const double limit = static_cast<double>(std::min<std::size_t>(remaining_, G_MAXUINT));
    const auto count = static_cast<guint>(std::min(length, limit));
    JSCContext* context = jsc_value_get_context(value);
    for (guint index = 0; index < count; ++index) {
      JSCException* before = jsc_context_get_exception(context);
      const auto element = OwnedValue::adopt(jsc_value_object_get_property_at_index(value, index));
      clearExceptionIfNew(context, before);
      result.push_back(walk(element.get(), depth + 1));
    }
    return result;
  }

  JsonValue object(JSCValue* value, int depth) {
    JsonValue result = JsonValue::object();
    for (const std::string& name : ownNames(value)) {
      if (remaining_ == 0) break;
      const auto member = OwnedValue::adopt(readProperty(value, name.c_str()));
      result[name] = walk(member.get(), depth + 1);
    }
    return result;
  }

  // The object's own enumerable names (Object.keys). Enumerating properties would also list
  // those of its prototype: a message whose "__proto__" member became its prototype on the way
  // would then show that member's contents as its own.
  std::vector<std::string> ownNames(JSCValue* value) {
    JSCContext* context = jsc_value_get_context(value);
    if (!objectKeys_ || objectKeysContext_ != context) {
      objectKeys_ = OwnedValue::adopt(jsc_context_evaluate(context, "Object.keys", -1));
      objectKeysContext_ = context;
    }
    std::vector<std::string> names;
    if (!objectKeys_ || !jsc_value_is_function(objectKeys_.get())) return names;
    JSCException* before = jsc_context_get_exception(context);
    const auto keys = OwnedValue::adopt(
        jsc_value_function_call(objectKeys_.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
    clearExceptionIfNew(context, before);
    if (!keys || !jsc_value_is_array(keys.get())) return names;
    const auto lengthValue = OwnedValue::adopt(readProperty(keys.get(), "length"));
    const double length = lengthValue && jsc_value_is_number(lengthValue.get())
                              ? jsc_value_to_double(lengthValue.get())
                              : 0.0;
    const double limit = static_cast<double>(std::min<std::size_t>(remaining_, G_MAXUINT));
    const auto count = static_cast<guint>(std::max(0.0, std::min(length, limit)));
    for (guint index = 0; index < count; ++index) {
      const auto key = OwnedValue::adopt(jsc_value_object_get_property_at_index(keys.get(), index));
      if (!key || !jsc_value_is_string(key.get())) continue;
      GCharPtr text(jsc_value_to_string(key.get()));
      if (text) names.emplace_back(text.get());
    }
    return names;
  }

  // A getter that throws leaves its exception on the context; clear it so that it does not
  // surface in whatever the context runs next. Posted message bodies are plain data and never
  // have getters, but the walker may also be handed other values.
  static JSCValue* readProperty(JSCValue* value, const char* name) {
    JSCContext* context = jsc_value_get_context(value);
    JSCException* before = jsc_context_get_exception(context);
    JSCValue* property = jsc_value_object_get_property(value, name);
    clearExceptionIfNew(context, before);
    return property;
  }

  static void clearExceptionIfNew(JSCContext* context, JSCException* before) {
    JSCException* now = jsc_context_get_exception(context);
    if (now && now != before) jsc_context_clear_exception(context);
  }

  std::vector<JSCValue*> ancestors_;
  std::size_t remaining_ = kJavaScriptValueMaxCount;
  OwnedValue objectKeys_;
  JSCContext* objectKeysContext_ = nullptr;
};

}  // namespace

JsonValue jsonFromJavaScriptValue(JSCValue* value) {
  try {
    ValueWalker walker;
    return walker.walk(value, 0);
  } catch (...) {
    // Only allocation failure can get here; a message that cannot be held reads as null.
    return nullptr;
  }
}

std::optional<std::string> stringProperty(JSCValue* object, const char* name) {
  auto value = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value.get()));
  return text ? std::optional<std::string>(text.get()) : std::nullopt;
}

bool booleanProperty(JSCValue* object, const char* name) {
  auto value = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

}  // namespace tilewick
