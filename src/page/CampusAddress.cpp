#include "page/CampusAddress.h"

#include "base/UnicodeText.h"

#include <vector>

namespace tilewick {

Url buildCampusURL(const AppConfig& config, const std::optional<std::string>& room,
                   const std::optional<std::string>& map, const std::optional<std::string>& x,
                   const std::optional<std::string>& y) {
  auto base = Url::parse(config.serverURL());
  if (!base) base = Url::parse(config.defaultServerURL());
  if (!base) return Url::parse("").value();
  std::vector<QueryItem> items;
  items.push_back({"room", AppConfig::sanitizeRoom(room ? *room : config.roomID())});
  // Like the room, an over-long value is cut rather than refused: a link (from anyone) never
  // grows the address past what the campus needs.
  const auto addBounded = [&items](const char* name, const std::optional<std::string>& value) {
    if (!value || value->empty()) return;
    items.push_back({name, std::string(firstCodePoints(*value, kMaximumMapOrPositionLength))});
  };
  addBounded("map", map);
  addBounded("x", x);
  addBounded("y", y);
  return base->withQueryItems(items);
}

}  // namespace tilewick
