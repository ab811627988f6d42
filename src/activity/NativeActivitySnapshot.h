#pragma once

#include "base/Json.h"
#include "base/PageFunctionCall.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tilewick {

// One activity sample as the campus page receives it. A plain value: copies are independent.
struct NativeActivitySnapshot {
  std::string state;  // "meeting", "typing", "reading", "active", "idle" or "afk"
  bool typing = false;
  bool mouseActive = false;
  bool micInUse = false;
  bool audioOutActive = false;
  bool screenLocked = false;
  std::int64_t kpm = 0;
  std::int64_t deltaKeys = 0;
  std::int64_t idleSec = 0;
  std::string appName;
  std::string appCategory;  // "meeting", "doc", "browser", "im", "dev" or "other"
  bool trustedCounter = false;

  bool operator==(const NativeActivitySnapshot&) const = default;

  // The JSON object with all twelve members, named as the fields.
  JsonValue toJson() const;
};

// The page call that hands a snapshot to the page's window.__onNativeActivity, or nothing
// when the snapshot cannot be written as JSON.
std::optional<PageFunctionCall> nativeActivityPageCall(const NativeActivitySnapshot& snapshot);

}  // namespace tilewick
