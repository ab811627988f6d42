#include "activity/NativeActivitySnapshot.h"

namespace tilewick {

JsonValue NativeActivitySnapshot::toJson() const {
  JsonValue object = JsonValue::object();
  object["state"] = state;
  object["typing"] = typing;
  object["mouseActive"] = mouseActive;
  object["micInUse"] = micInUse;
  object["audioOutActive"] = audioOutActive;
  object["screenLocked"] = screenLocked;
  object["kpm"] = kpm;
  object["deltaKeys"] = deltaKeys;
  object["idleSec"] = idleSec;
  object["appName"] = appName;
  object["appCategory"] = appCategory;
  object["trustedCounter"] = trustedCounter;
  return object;
}

std::optional<std::string> nativeActivityPageCall(const NativeActivitySnapshot& snapshot) {
  // The object text is a valid script object literal as it stands: texts are escaped by the
  // JSON writer, so a name with quotes, backslashes or line separators cannot end the call.
  std::optional<std::string> json = toCompactJson(snapshot.toJson());
  if (!json) return std::nullopt;
  return "window.__onNativeActivity?.(" + *json + ");";
}

}  // namespace tilewick
