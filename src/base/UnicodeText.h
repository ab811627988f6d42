#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilewick {

// Text helpers for text from outside the client (settings, the page, window properties,
// desktop entries), which may be any UTF-8 (or not valid UTF-8 at all).

// Removes white space and line breaks (every code point with the Unicode White_Space
// property) at both ends.
std::string trimWhitespaceAndNewlines(std::string_view text);

// The first `count` user-perceived characters (extended grapheme clusters): a letter with its
// combining marks, a Hangul syllable of jamo, a flag or an emoji ZWJ sequence counts as one.
// Bytes that are not valid UTF-8 come out as U+FFFD, so the result is always valid UTF-8.
std::string firstGraphemeClusters(std::string_view text, std::size_t count);

// The beginning of `text` up to `count` code points, its bytes unchanged. A byte that is not
// part of valid UTF-8 counts as one, so the result is never longer than 4 * count bytes, and a
// valid sequence is never cut in two.
std::string_view firstCodePoints(std::string_view text, std::size_t count);

// Whether `text` contains `needle` without regard to letter case. The needle is ASCII; since a
// UTF-8 multi-byte sequence never contains an ASCII byte, a byte-wise ASCII fold is exact.
bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle);

// The text with its ASCII letters in lower case; every other byte stays as it is.
std::string asciiLowercase(std::string text);

}  // namespace tilewick
