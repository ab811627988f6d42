#include "app/DeepLink.h"

#include "base/Url.h"

namespace tilewick {

std::optional<DeepLink> DeepLink::fromOpenedUrls(const std::vector<std::string>& urls) {
  if (urls.empty()) return std::nullopt;
  std::optional<Url> url = Url::parse(urls.front());
  if (!url) return std::nullopt;
  DeepLink link;
  for (const QueryItem& item : url->queryItems()) {
    std::optional<std::string>* slot = nullptr;
    if (item.name == "room") slot = &link.room;
    else if (item.name == "map") slot = &link.map;
    else if (item.name == "x") slot = &link.x;
    else if (item.name == "y") slot = &link.y;
    // The first item of a name wins: a link shared as "…?room=a" keeps its room even when
    // someone appends a second one.
    if (slot && !*slot) *slot = item.value.value_or("");
  }
  return link;
}

}  // namespace tilewick
