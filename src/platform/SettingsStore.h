#pragma once

#include <optional>
#include <string>

namespace tilewick {

// The persistent key-value store behind the settings. Values are kept as text; what a value
// means is decided by the settings code, not by the store. Reads see changes others made to
// the stored settings meanwhile; a write or removal changes only its own key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> read(const std::string& key) const = 0;
  // False when the change could not be made to last: it holds for this process only.
  virtual bool write(const std::string& key, const std::string& value) = 0;
  virtual bool remove(const std::string& key) = 0;
};

}  // namespace tilewick
