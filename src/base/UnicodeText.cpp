/*
 * Decodes UTF-8 leniently, one code point at a time, so that text of any origin can be trimmed,
 * shortened or searched without failing: each ill-formed byte turns into U+FFFD and counts as one.
 * Trimming decodes forward from the start and backward from the end. Cutting to grapheme clusters
 * takes each code point's break class and pictographic flag from a sorted range table and feeds
 * them to a small state machine that decides where a cluster begins. The ASCII case helpers work
 * on bytes and need no decoding.
 */
#include "base/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tilewick {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// Decodes one code point at `at`. An ill-formed sequence (overlong form, surrogate, beyond
// U+10FFFF, truncated) yields U+FFFD for its first byte, so decoding always moves on.
Decoded decodeAt(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t value;
  char32_t minimum;
  // Example: C3 A9 has a 110xxxxx lead, so length 2 and value 3, then (3 << 6) | 0x29 = 0xE9,
  // above the minimum 0x80. The overlong C0 80 yields 0, below 0x80, so its first byte becomes
  // U+FFFD and decoding resumes at the 80, which as a lead byte is refused too.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  // A sequence cut off by the end of the text fails here, before any byte past the end is read.
  if (at + length > text.size()) return {kReplacement, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {kReplacement, 1};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF that a four-byte lead can still reach, and the
  // UTF-16 surrogate range.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {kReplacement, 1};
  }
  return {value, length};
}

// Decodes the code point that ends right before `end`, stepping back over at most three
// continuation bytes; anything else counts as a single stray byte.
Decoded decodeBefore(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  // Needs end > 0, which the trimming loop ensures. The walk stops at the third continuation byte
  // back or at the start; the candidate counts only when decoding from it ends exactly at `end`,
  // so a stray continuation byte or a broken sequence is dropped one byte at a time.
  while (start > 0 && end - start < 4 &&
         (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  Decoded decoded = decodeAt(text, start);
  if (start + decoded.length == end) return decoded;
  return {kReplacement, 1};
}

// Callers pass only values that decodeAt produced, so cp is at most U+10FFFF and never a
// surrogate; example: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code points with the Unicode White_Space property, including no-break spaces and the line
// and paragraph separators.
bool isWhiteSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Grapheme_Cluster_Break values of Unicode text segmentation; a code point outside every table
// range is Other.
enum class GraphemeClass : std::uint8_t {
  Other,
  CR,
  LF,
  Control,
  Extend,
  ZWJ,
  RegionalIndicator,
  Prepend,
  SpacingMark,
  L,
  V,
  T,
  LV,
  LVT,
};

struct GraphemeRange {
  char32_t first;
  char32_t last;
  GraphemeClass breakClass;
  bool extendedPictographic;
};

// Must stay sorted by `first`, with no overlaps, since propertiesOf finds a range by binary
// search.
constexpr GraphemeRange kGraphemeRanges[] = {
#include "base/GraphemeBreakTable.inc"
};

struct GraphemeProperties {
  GraphemeClass breakClass = GraphemeClass::Other;
  bool extendedPictographic = false;
};

GraphemeProperties propertiesOf(char32_t cp) {
  // Precomposed Hangul syllables are computed rather than listed: every 28th one from U+AC00 has
  // no trailing consonant and is LV, so U+AC00 is LV and U+AC01 is LVT.
  if (cp >= 0xAC00 && cp <= 0xD7A3) {
    return {(cp - 0xAC00) % 28 == 0 ? GraphemeClass::LV : GraphemeClass::LVT, false};
  }
  // upper_bound gives the first range that starts after cp; the one before it is the only
  // candidate, and cp is Other when it lies past that range's last.
  auto found = std::upper_bound(std::begin(kGraphemeRanges), std::end(kGraphemeRanges), cp,
                                [](char32_t value, const GraphemeRange& range) {
                                  return value < range.first;
                                });
  if (found == std::begin(kGraphemeRanges)) return {};
  --found;
  if (cp > found->last) return {};
  return {found->breakClass, found->extendedPictographic};
}

bool isControlLike(GraphemeClass c) {
  return c == GraphemeClass::Control || c == GraphemeClass::CR || c == GraphemeClass::LF;
}

// Walks code points and tells, for each, whether an extended grapheme cluster starts there.
class GraphemeBreaker {
 public:
  bool startsCluster(const GraphemeProperties& current) {
    const GraphemeClass cur = current.breakClass;
    // The first code point always starts a cluster and decideBoundary is not consulted, so the
    // initial Other in previous_ is never read.
    bool boundary = first_ || decideBoundary(cur, current.extendedPictographic);
    first_ = false;
    // Remember what the next decision needs to look back at.
    zwjAfterPictographic_ = cur == GraphemeClass::ZWJ && pictographicTail_;
    if (current.extendedPictographic) {
      pictographicTail_ = true;
    } else if (cur != GraphemeClass::Extend) {
      pictographicTail_ = false;
    }
    // Counts regional indicators in a row so flags pair up: in RI RI RI the second sees a run of
    // 1, odd, and joins the first; the third sees 2 and starts a new cluster.
    regionalRun_ = cur == GraphemeClass::RegionalIndicator ? regionalRun_ + 1 : 0;
    previous_ = cur;
    return boundary;
  }

 private:
  bool decideBoundary(GraphemeClass cur, bool curPictographic) const {
    using C = GraphemeClass;
    const C prev = previous_;
    // The rules run in the order of Unicode's segmentation rules and the first that applies wins:
    // CR LF stays together, but any other control, CR or LF breaks on both sides before any mark
    // may attach.
    if (prev == C::CR && cur == C::LF) return false;
    if (isControlLike(prev) || isControlLike(cur)) return true;
    if (prev == C::L && (cur == C::L || cur == C::V || cur == C::LV || cur == C::LVT)) return false;
    if ((prev == C::LV || prev == C::V) && (cur == C::V || cur == C::T)) return false;
    if ((prev == C::LVT || prev == C::T) && cur == C::T) return false;
    if (cur == C::Extend || cur == C::ZWJ || cur == C::SpacingMark) return false;
    if (prev == C::Prepend) return false;
    if (prev == C::ZWJ && curPictographic && zwjAfterPictographic_) return false;
    if (prev == C::RegionalIndicator && cur == C::RegionalIndicator && regionalRun_ % 2 == 1) {
      return false;
    }
    return true;
  }

  bool first_ = true;
  GraphemeClass previous_ = GraphemeClass::Other;
  bool pictographicTail_ = false;      // the text so far ends in ExtPict Extend*
  bool zwjAfterPictographic_ = false;  // ... ExtPict Extend* ZWJ
  std::size_t regionalRun_ = 0;        // regional indicators in a row up to here
};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Steps by whole decoded code points, so a multi-byte space such as U+3000 goes entirely, and an
// invalid byte, decoded as U+FFFD, stops the trimming on that side.
std::string trimWhitespaceAndNewlines(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Decoded decoded = decodeAt(text, begin);
    if (!isWhiteSpace(decoded.codePoint)) break;
    begin += decoded.length;
  }
  std::size_t end = text.size();
  // end > begin keeps the backward walk off bytes already trimmed from the front and keeps end
  // above zero for decodeBefore.
  while (end > begin) {
    Decoded decoded = decodeBefore(text, end);
    if (!isWhiteSpace(decoded.codePoint)) break;
    end -= decoded.length;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string firstGraphemeClusters(std::string_view text, std::size_t count) {
  std::string result;
  if (count == 0) return result;
  GraphemeBreaker breaker;
  std::size_t clusters = 0;
  for (std::size_t at = 0; at < text.size();) {
    Decoded decoded = decodeAt(text, at);
    // A code point that begins a cluster after `count` have begun ends the walk; one that
    // continues the last cluster is kept. Example with count 1: a letter and a following Extend
    // mark are both appended, and the next letter starts a second cluster and stops the loop.
    if (breaker.startsCluster(propertiesOf(decoded.codePoint)) && ++clusters > count) break;
    // Re-encoding from the decoded value rather than copying bytes is what turns invalid bytes
    // into U+FFFD.
    appendUtf8(result, decoded.codePoint);
    at += decoded.length;
  }
  return result;
}

std::string_view firstCodePoints(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    // Adds the byte length of each decoded step, 1 for an invalid byte, so the cut always falls
    // between steps.
    end += decodeAt(text, end).length;
  }
  return text.substr(0, end);
}

std::string asciiLowercase(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle) {
  // Needed: std::search with an empty needle returns text.begin(), which for an empty text equals
  // end and would read as not found.
  if (needle.empty()) return true;
  auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                           [](char a, char b) { return asciiLower(a) == asciiLower(b); });
  return found != text.end();
}

}  // namespace tilewick
