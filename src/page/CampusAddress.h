#pragma once

#include "base/Url.h"
#include "settings/AppConfig.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tilewick {

// The most characters a map or a position keeps in the campus address: a map is a short name
// and a position a short number.
inline constexpr std::size_t kMaximumMapOrPositionLength = AppConfig::kMaximumRoomLength;

// The address the campus is loaded from: the saved server (the default one when the saved one
// does not parse), its query replaced by "room" (the given room, else the saved one, sanitised)
// and, where given and not empty, "map", "x" and "y", each cut after its
// kMaximumMapOrPositionLength-th character.
Url buildCampusURL(const AppConfig& config, const std::optional<std::string>& room = std::nullopt,
                   const std::optional<std::string>& map = std::nullopt,
                   const std::optional<std::string>& x = std::nullopt,
                   const std::optional<std::string>& y = std::nullopt);

}  // namespace tilewick
