#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// What a link opened with the client asks for. Only the query counts: scheme, host, path and
// fragment are not looked at, and no link can name a server.
struct DeepLink {
  // Absent when the link has no such item; empty when the item has no value.
  std::optional<std::string> room;
  std::optional<std::string> map;
  std::optional<std::string> x;
  std::optional<std::string> y;

  // Reads the first of the opened links; absent when there is none or it is not a URL.
  // Names are compared exactly; when a name is repeated, its first item counts.
  static std::optional<DeepLink> fromOpenedUrls(const std::vector<std::string>& urls);
  bool operator==(const DeepLink&) const = default;
};

}  // namespace tilewick
