#include "platform/gtk/webprocess/PageCallReceiver.h"

#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/webprocess/PageCallMessages.h"

#include <optional>
#include <vector>

namespace tilewick {
namespace {

using JSCValueRef = GObjectRef<JSCValue>;

std::optional<std::string> textOf(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value));
  return text ? std::optional<std::string>(text.get()) : std::nullopt;
}

// The engine's own location object: the page can neither replace nor redefine it.
std::optional<std::string> documentOrigin(JSCValue* global) {
  auto location = JSCValueRef::adopt(jsc_value_object_get_property(global, "location"));
  if (!location || !jsc_value_is_object(location.get())) return std::nullopt;
  auto origin = JSCValueRef::adopt(jsc_value_object_get_property(location.get(), "origin"));
  return textOf(origin.get());
}

std::optional<std::vector<JSCValueRef>> argumentsFrom(JSCContext* context,
                                                      const std::string& json) {
  auto array = JSCValueRef::adopt(jsc_value_new_from_json(context, json.c_str()));
  if (!array || !jsc_value_is_array(array.get())) return std::nullopt;
  std::vector<JSCValueRef> arguments;
  auto length = JSCValueRef::adopt(jsc_value_object_get_property(array.get(), "length"));
  const gint32 count = length ? jsc_value_to_int32(length.get()) : 0;
  for (gint32 index = 0; index < count; ++index) {
    arguments.push_back(
        JSCValueRef::adopt(jsc_value_object_get_property_at_index(array.get(), index)));
  }
  return arguments;
}

}  // namespace

void PageCallReceiver::attach(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(handlePageCreated), nullptr);
}

void PageCallReceiver::handlePageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(handleMessage), nullptr);
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(page_call_messages::kReady, nullptr), nullptr, nullptr,
      nullptr);
}

gboolean PageCallReceiver::handleMessage(WebKitWebPage* page, WebKitUserMessage* message,
                                         gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), page_call_messages::kCall) != 0) {
    return FALSE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return TRUE;
  const gchar* origin = nullptr;
  const gchar* function = nullptr;
  const gchar* argumentsJson = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &origin, &function, &argumentsJson);
  call(page, origin, function, argumentsJson);
  return TRUE;
}

// Only the top frame's document, and only if it has the origin the client decided on: a
// navigation between that decision and now cannot catch the call.
void PageCallReceiver::call(WebKitWebPage* page, const std::string& origin,
                            const std::string& function, const std::string& argumentsJson) {
  // Marked deprecated as the engine moves frames of other sites into processes of their own;
  // the top frame of a page this process shows stays here, and it is the only one called.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!frame) return;
  auto context = GObjectRef<JSCContext>::adopt(webkit_frame_get_js_context(frame));
  if (!context) return;
  auto global = JSCValueRef::adopt(jsc_context_get_global_object(context.get()));
  if (documentOrigin(global.get()) != origin) return;
  auto target = JSCValueRef::adopt(jsc_value_object_get_property(global.get(), function.c_str()));
  std::optional<std::vector<JSCValueRef>> arguments =
      argumentsFrom(context.get(), argumentsJson);
  if (target && jsc_value_is_function(target.get()) && arguments) {
    std::vector<JSCValue*> values;
    for (const JSCValueRef& argument : *arguments) values.push_back(argument.get());
    // Called on window, as window.name(...) would be.
    JSCValueRef result = JSCValueRef::adopt(jsc_value_object_invoke_methodv(
        global.get(), function.c_str(), static_cast<guint>(values.size()), values.data()));
  }
  // What the page's function threw is the page's own affair, as with any call of it.
  jsc_context_clear_exception(context.get());
}

}  // namespace tilewick

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  tilewick::PageCallReceiver::attach(extension);
}
