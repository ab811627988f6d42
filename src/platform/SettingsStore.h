#pragma once

#include <optional>
#include <string>

namespace tilewick {

// The persistent key-value store behind the settings. Values are kept as text; what a value
// means is decided by the settings code, not by the store.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> read(const std::string& key) const = 0;
  virtual void write(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

}  // namespace tilewick
