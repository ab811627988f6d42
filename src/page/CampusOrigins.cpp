/*
 * Turns addresses into http or https origins, with scheme and host lower-cased and the port always
 * spelled out, and decides whether an address belongs to the campus. origins() rereads the saved,
 * default and fallback server settings on each call, adds each readable origin once, and adds the
 * https form of an http one. campusOriginOf matches an address against that list.
 */
#include "page/CampusOrigins.h"

#include "base/UnicodeText.h"
#include "base/Url.h"

#include <algorithm>
#include <charconv>

namespace tilewick {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

int defaultPort(const std::string& scheme) { return scheme == "https" ? kHttpsPort : kHttpPort; }

// An absent or empty port means the scheme's default; text with anything after the digits, such as
// "80a", or a number over 65535 is refused rather than clipped.
std::optional<int> portNumber(const std::optional<std::string>& text, const std::string& scheme) {
  if (!text || text->empty()) return defaultPort(scheme);
  int port = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, port);
  if (error != std::errc() || stop != end || port < 0 || port > 65535) return std::nullopt;
  return port;
}

// An http campus reached over https: the same host, on 443 when the campus uses http's own
// port, else on the same port.
WebOrigin httpsUpgradeOf(const WebOrigin& origin) {
  return WebOrigin{"https", origin.host, origin.port == kHttpPort ? kHttpsPort : origin.port};
}

}  // namespace

std::string WebOrigin::toString() const {
  std::string text = scheme + "://" + host;
  if (port != defaultPort(scheme)) text += ":" + std::to_string(port);
  return text;
}

std::optional<WebOrigin> webOriginOf(std::string_view address) {
  auto url = Url::parse(address);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return std::nullopt;
  const std::string scheme = asciiLowercase(*url->scheme());
  if (scheme != "http" && scheme != "https") return std::nullopt;
  auto port = portNumber(url->port(), scheme);
  if (!port) return std::nullopt;
  return WebOrigin{scheme, asciiLowercase(*url->host()), *port};
}

std::vector<WebOrigin> CampusOrigins::origins() const {
  std::vector<WebOrigin> found;
  auto add = [&found](const WebOrigin& origin) {
    // A linear search keeps the settings' order (saved, default, fallback) and drops repeats.
    if (std::find(found.begin(), found.end(), origin) == found.end()) found.push_back(origin);
  };
  for (const std::string& server :
       {config_.serverURL(), config_.defaultServerURL(), config_.fallbackServerURL()}) {
    auto origin = webOriginOf(server);
    if (!origin) continue;
    add(*origin);
    if (origin->scheme == "http") add(httpsUpgradeOf(*origin));
  }
  return found;
}

std::optional<WebOrigin> CampusOrigins::campusOriginOf(std::string_view address) const {
  auto origin = webOriginOf(address);
  if (!origin) return std::nullopt;
  // This list is rebuilt on every question, so a changed server counts at once.
  const std::vector<WebOrigin> campus = origins();
  if (std::find(campus.begin(), campus.end(), *origin) == campus.end()) return std::nullopt;
  return origin;
}

}  // namespace tilewick
