#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tilewick {

// Standard Base64 (RFC 4648 alphabet with "=" padding to a multiple of four characters), with
// nothing else allowed: white space, line breaks and the URL-safe alphabet fail.
std::optional<std::string> decodeStrictBase64(std::string_view text);

// The bytes of a data URL: its text after the first comma, decoded as strict Base64; the media
// type before the comma is not examined. Nothing when there is no comma, when the text is not
// strict Base64, or when the bytes would be more than `maximumBytes`.
std::optional<std::string> decodeDataUrlBytes(std::string_view dataUrl, std::size_t maximumBytes);

// The file name a save dialog suggests for a page's image: any folder part dropped, ".png"
// added unless the name already ends with it (exactly, case-sensitive).
std::string suggestedPngFileName(const std::string& filename);

}  // namespace tilewick
