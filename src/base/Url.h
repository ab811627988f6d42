#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tilewick {

struct QueryItem {
  std::string name;
  std::optional<std::string> value;  // absent for an item without "="
  bool operator==(const QueryItem&) const = default;
};

// A URL reference split into its components (RFC 3986). Texts that are not well-formed
// references (an unescaped blank, a stray "%", non-ASCII characters) do not parse.
class Url {
 public:
  static std::optional<Url> parse(std::string_view text);

  const std::optional<std::string>& scheme() const { return scheme_; }
  const std::optional<std::string>& host() const { return host_; }
  const std::optional<std::string>& port() const { return port_; }
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // The query split into items, percent-decoded; a "+" stays a plus sign.
  std::vector<QueryItem> queryItems() const;

  // The same reference with its whole query replaced by the given items, each name and value
  // percent-encoded so that no value can split into further items.
  Url withQueryItems(const std::vector<QueryItem>& items) const;
  // The same reference with scheme, host and port taken from another one.
  Url withOrigin(const Url& origin) const;

  std::string toString() const;
  bool operator==(const Url& other) const { return toString() == other.toString(); }

 private:
  std::optional<std::string> scheme_;
  std::optional<std::string> userInfo_;
  std::optional<std::string> host_;
  std::optional<std::string> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

std::string percentEncodeQueryComponent(std::string_view text);
// Whether the text is a scheme name: a letter, then letters, digits, "+", "-" or ".".
bool isUrlSchemeName(std::string_view text);
std::string percentDecode(std::string_view text);

}  // namespace tilewick
