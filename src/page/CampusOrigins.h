#pragma once

#include "settings/AppConfig.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilewick {

// A web origin: scheme and host in lower case, and the port spelled out (80 and 443 when the
// address gives none).
struct WebOrigin {
  std::string scheme;
  std::string host;
  int port = 0;

  // As a browser writes it ("https://host", "http://host:8080"): the scheme's own port left out.
  std::string toString() const;
  bool operator==(const WebOrigin&) const = default;
};

// The origin of an http or https address; nothing for an address the parser cannot read, one
// without a host, another scheme, or a port out of range.
std::optional<WebOrigin> webOriginOf(std::string_view address);

// What the campus is: a document whose origin is that of the saved, the default or the
// fallback server, or the https form of one of them that is http (an upgrade; never the
// reverse). Nothing is cached: every question reads the settings as they are at that moment,
// so a changed server counts from the next question on.
class CampusOrigins {
 public:
  explicit CampusOrigins(const AppConfig& config) : config_(config) {}

  // The origins that count as the campus now, each once.
  std::vector<WebOrigin> origins() const;
  // The campus origin of the document at this address; nothing when it is not the campus.
  std::optional<WebOrigin> campusOriginOf(std::string_view address) const;
  bool contains(std::string_view address) const { return campusOriginOf(address).has_value(); }

 private:
  const AppConfig& config_;
};

}  // namespace tilewick
