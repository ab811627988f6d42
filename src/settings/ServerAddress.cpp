/*
 * Shapes server address texts three ways: as saved (trimmed, one trailing slash dropped), as read
 * back (also checked for length and for parsing as a URL), and as the page may submit them
 * (additionally an http or https URL with a nonempty host).
 */
#include "settings/ServerAddress.h"

#include "base/UnicodeText.h"
#include "base/Url.h"

namespace tilewick {
namespace {

void dropOneTrailingSlash(std::string& text) {
  if (!text.empty() && text.back() == '/') text.pop_back();
}

bool isWebAddress(const Url& url) {
  // The scheme is lowercased first, so "HTTPS" passes; a URL without a scheme compares as empty
  // and fails.
  const std::string scheme = url.scheme() ? asciiLowercase(*url.scheme()) : "";
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::optional<std::string> savedServerText(const std::string& text) {
  std::string trimmed = trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  dropOneTrailingSlash(trimmed);
  return trimmed;
}

std::optional<std::string> storedServerAddress(const std::string& stored) {
  // Length is measured before trimming, so surrounding whitespace counts toward the limit.
  if (stored.size() > kMaximumServerURLLength) return std::nullopt;
  std::string trimmed = trimWhitespaceAndNewlines(stored);
  if (trimmed.empty() || !Url::parse(trimmed)) return std::nullopt;
  dropOneTrailingSlash(trimmed);
  return trimmed;
}

bool isAcceptableServerText(const std::string& text) {
  if (text.size() > kMaximumServerURLLength) return false;
  const std::string trimmed = trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return true;
  auto url = Url::parse(trimmed);
  return url && url->host() && !url->host()->empty() && isWebAddress(*url);
}

}  // namespace tilewick
