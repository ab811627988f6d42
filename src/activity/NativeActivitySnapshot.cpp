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

std::optional<PageFunctionCall> nativeActivityPageCall(const NativeActivitySnapshot& snapshot) {
  // Texts are escaped by the JSON writer, so a name with quotes, backslashes or line
  // separators stays one text, also where the call is written as a script.
  std::optional<std::string> json = toCompactJson(snapshot.toJson());
  if (!json) return std::nullopt;
  return PageFunctionCall{"__onNativeActivity", {*json}};
}

}  // namespace tilewick
