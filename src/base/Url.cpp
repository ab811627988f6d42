/*
 * Parses a URL reference from the outside in: the fragment after the first "#", the query after
 * the first "?", an optional scheme, an authority after "//", and the rest as path, each checked
 * against the characters RFC 3986 allows there, plus percent escapes. A host is a registered name
 * or a bracketed IPv6 address, checked by counting hex groups around at most one "::". toString
 * rebuilds the text from the parts, and the query helpers decode items and re-encode replacements
 * so that a value cannot add items of its own.
 */
#include "base/Url.h"

#include <cctype>
#include <optional>

namespace tilewick {
namespace {

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(unsigned char c) {
  return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
         c == '+' || c == ',' || c == ';' || c == '=';
}
bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

// Every character is allowed by `allowed` or is a complete percent escape.
template <typename Allowed>
bool isWellFormed(std::string_view text, Allowed allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A "%" must be followed by two hex digits inside the text: "a%2" and "a%zz" fail, while
    // "a%2F" passes and the loop skips past the escape.
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!allowed(c)) return false;
  }
  return true;
}

bool isPchar(unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }
bool isPathChar(unsigned char c) { return isPchar(c) || c == '/'; }
bool isQueryChar(unsigned char c) { return isPchar(c) || c == '/' || c == '?'; }
bool isRegNameChar(unsigned char c) { return isUnreserved(c) || isSubDelim(c); }
bool isUserInfoChar(unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }

// "0" to "255", without leading zeros.
bool isDecimalOctet(std::string_view text) {
  // Leading zeros are refused, so "01" fails; "256" passes the length check and fails the final
  // comparison.
  if (text.empty() || text.size() > 3) return false;
  if (text.size() > 1 && text.front() == '0') return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

bool isIPv4Address(std::string_view text) {
  // Each of the first three octets must end at a dot and the last must not: "1.2.3" fails at the
  // third octet, which has no dot but is not the last, and "1.2.3.4.5" fails at the fourth, which
  // still has one.
  for (int octet = 0; octet < 4; ++octet) {
    const size_t dot = text.find('.');
    const bool last = octet == 3;
    if (last != (dot == std::string_view::npos)) return false;
    if (!isDecimalOctet(text.substr(0, dot))) return false;
    if (!last) text.remove_prefix(dot + 1);
  }
  return true;
}

// Counts the 16-bit groups of a colon-separated run ("1:2:3", or ending in an IPv4 address,
// which counts two); nothing for a malformed run. An empty run has none.
std::optional<int> ipv6GroupCount(std::string_view run, bool mayEndInIPv4) {
  if (run.empty()) return 0;
  int groups = 0;
  while (true) {
    const size_t colon = run.find(':');
    const std::string_view group = run.substr(0, colon);
    if (colon == std::string_view::npos && mayEndInIPv4 && group.find('.') != group.npos) {
      return isIPv4Address(group) ? std::optional<int>(groups + 2) : std::nullopt;
    }
    // An empty group, as in "1:" or ":1", makes the run malformed; "::" never reaches here because
    // isIPv6Address splits on it first.
    if (group.empty() || group.size() > 4) return std::nullopt;
    for (unsigned char c : group) {
      if (!isHex(c)) return std::nullopt;
    }
    ++groups;
    if (colon == std::string_view::npos) return groups;
    run.remove_prefix(colon + 1);
  }
}

// An IPv6 address as a URL writes it between brackets: eight groups, or fewer around one "::".
bool isIPv6Address(std::string_view text) {
  const size_t gap = text.find("::");
  // Without "::", exactly eight groups are needed.
  if (gap == std::string_view::npos) return ipv6GroupCount(text, true) == 8;
  const std::string_view before = text.substr(0, gap);
  const std::string_view after = text.substr(gap + 2);
  if (after.find("::") != std::string_view::npos) return false;
  const std::optional<int> head = ipv6GroupCount(before, false);
  const std::optional<int> tail = ipv6GroupCount(after, true);
  // The "::" stands for at least one group, so both sides together may hold seven: "::1" gives 0 +
  // 1 and passes; "1::2::3" was refused above because a second gap remains.
  return head && tail && *head + *tail <= 7;
}

bool isValidHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 2 || host.back() != ']') return false;
    return isIPv6Address(host.substr(1, host.size() - 2));
  }
  return isWellFormed(host, isRegNameChar);
}

// Splits off the authority's parts: "user@host:port".
bool parseAuthority(std::string_view authority, std::optional<std::string>& userInfo,
                    std::optional<std::string>& host, std::optional<std::string>& port) {
  // The last "@" splits off the user info, so an earlier "@" fails the user-info check unless
  // escaped. Fields set before a later failure are left behind; parse then drops the whole Url.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    if (!isWellFormed(user, isUserInfoChar)) return false;
    userInfo = std::string(user);
    authority.remove_prefix(at + 1);
  }
  size_t portColon = std::string_view::npos;
  // In a bracketed host the colons belong to the address, so a port may only follow the closing
  // bracket directly; otherwise the last colon starts the port.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      portColon = close + 1;
    }
  } else {
    portColon = authority.rfind(':');
  }
  std::string_view hostText = authority.substr(0, portColon);
  if (portColon != std::string_view::npos) {
    std::string_view portText = authority.substr(portColon + 1);
    for (unsigned char c : portText) {
      if (!std::isdigit(c)) return false;
    }
    // The port must be digits only; "host:" is accepted with no port recorded.
    if (!portText.empty()) port = std::string(portText);
  }
  if (!isValidHost(hostText)) return false;
  host = std::string(hostText);
  return true;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  Url url;
  // The first "#" ends everything before it, so a "?" inside the fragment stays part of it; the
  // query is then the text after the first "?" of what remains.
  if (auto hash = text.find('#'); hash != std::string_view::npos) {
    std::string_view fragment = text.substr(hash + 1);
    if (!isWellFormed(fragment, isQueryChar)) return std::nullopt;
    url.fragment_ = std::string(fragment);
    text = text.substr(0, hash);
  }
  if (auto question = text.find('?'); question != std::string_view::npos) {
    std::string_view query = text.substr(question + 1);
    if (!isWellFormed(query, isQueryChar)) return std::nullopt;
    url.query_ = std::string(query);
    text = text.substr(0, question);
  }
  // A scheme is the text before the first ":" when no "/" comes earlier.
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    auto slash = text.find('/');
    // Example: "mailto:a@b" has scheme "mailto", while "./a:b" has a slash before the colon and
    // stays a path.
    if (slash == std::string_view::npos || colon < slash) {
      std::string_view scheme = text.substr(0, colon);
      if (!isUrlSchemeName(scheme)) return std::nullopt;
      url.scheme_ = std::string(scheme);
      text = text.substr(colon + 1);
    }
  }
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
    size_t end = text.find('/');
    std::string_view authority = text.substr(0, end);
    if (!parseAuthority(authority, url.userInfo_, url.host_, url.port_)) return std::nullopt;
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
  }
  // The path may contain ":" and "@"; only text before a colon with no earlier "/" was taken as
  // scheme.
  if (!isWellFormed(text, isPathChar)) return std::nullopt;
  url.path_ = std::string(text);
  return url;
}

std::vector<QueryItem> Url::queryItems() const {
  std::vector<QueryItem> items;
  if (!query_) return items;
  std::string_view rest = *query_;
  while (true) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    // Example: "a=1&b&c=" gives a with "1", b with no value and c with an empty value; an empty
    // query gives one item with an empty name and no value.
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      items.push_back({percentDecode(pair), std::nullopt});
    } else {
      items.push_back({percentDecode(pair.substr(0, equals)), percentDecode(pair.substr(equals + 1))});
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return items;
}

Url Url::withQueryItems(const std::vector<QueryItem>& items) const {
  Url copy = *this;
  std::string query;
  for (const QueryItem& item : items) {
    // "&", "=" and every other byte that is not unreserved is escaped, so each item stays one
    // item; an empty list still sets an empty query, which toString writes as a lone "?".
    if (!query.empty()) query += '&';
    query += percentEncodeQueryComponent(item.name);
    if (item.value) query += '=' + percentEncodeQueryComponent(*item.value);
  }
  copy.query_ = std::move(query);
  return copy;
}

Url Url::withOrigin(const Url& origin) const {
  // User info is taken from the origin as well.
  Url copy = *this;
  copy.scheme_ = origin.scheme_;
  copy.host_ = origin.host_;
  copy.port_ = origin.port_;
  copy.userInfo_ = origin.userInfo_;
  return copy;
}

std::string Url::toString() const {
  std::string text;
  if (scheme_) text += *scheme_ + ':';
  // User info and port are written only inside an authority, so without a host they do not appear.
  if (host_) {
    text += "//";
    if (userInfo_) text += *userInfo_ + '@';
    text += *host_;
    if (port_) text += ':' + *port_;
  }
  text += path_;
  if (query_) text += '?' + *query_;
  if (fragment_) text += '#' + *fragment_;
  return text;
}

std::string percentEncodeQueryComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Only unreserved ASCII stays as it is; "+", space and each byte of a multi-byte character are
    // escaped, e.g. a space becomes %20 and the bytes C3 A9 become %C3%A9.
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

bool isUrlSchemeName(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (unsigned char c : text) {
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is kept literally and "+" is never turned into a
    // space; "%41" becomes "A".
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tilewick
