/*
 * Decodes the Base64 payload of a data URL into bytes, refusing it before decoding when it would
 * exceed a size limit, and derives a PNG file name for saving.
 */
#include "page/DataUrl.h"

#include <array>
#include <cstdint>

namespace tilewick {
namespace {

// Every byte outside the standard Base64 alphabet maps to -1, which the decoder rejects.
constexpr std::array<std::int8_t, 256> makeDecodingTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr auto kDecodingTable = makeDecodingTable();

// Bytes that `length` characters of padded Base64 stand for, at most.
std::size_t decodedSizeBound(std::size_t length) { return length / 4 * 3; }

}  // namespace

// Only lengths divisible by four pass, and at most two trailing "=" count as padding.
std::optional<std::string> decodeStrictBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::size_t dataLength = text.size() - padding;
  std::string bytes;
  bytes.reserve(decodedSizeBound(text.size()));
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < dataLength; ++i) {
    const std::int8_t value = kDecodingTable[static_cast<unsigned char>(text[i])];
    if (value < 0) return std::nullopt;  // includes a "=" before the end
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    // A byte is emitted once eight bits gather; "TWE=" gives 18 bits, two bytes, and two bits left
    // unused.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

std::optional<std::string> decodeDataUrlBytes(std::string_view dataUrl, std::size_t maximumBytes) {
  const std::size_t comma = dataUrl.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // The header before the first comma is not examined.
  const std::string_view payload = dataUrl.substr(comma + 1);
  if (payload.size() % 4 != 0) return std::nullopt;
  // Checked before decoding, so an oversized image never takes the memory it would need.
  std::size_t padding = 0;
  while (padding < 2 && padding < payload.size() && payload[payload.size() - 1 - padding] == '=') {
    ++padding;
  }
  // Eight characters ending in "==" give 6 minus 2, so 4 bytes are compared with the limit.
  if (decodedSizeBound(payload.size()) - padding > maximumBytes) return std::nullopt;
  return decodeStrictBase64(payload);
}

// Keeps the text after the last "/" and appends ".png" unless it already ends so,
// case-sensitively: "a/b.PNG" becomes "b.PNG.png".
std::string suggestedPngFileName(const std::string& filename) {
  const std::size_t slash = filename.rfind('/');
  std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
  constexpr std::string_view suffix = ".png";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name;
  }
  return name + std::string(suffix);
}

}  // namespace tilewick
