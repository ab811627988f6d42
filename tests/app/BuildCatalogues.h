#pragma once

#include "base/MessageCatalogue.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace tilewick {

// The bytes of a file the build made; none when it is missing.
inline std::optional<std::string> readBuildFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The build's compiled catalogue of a language of po/LINGUAS ("en", "zh_TW").
inline std::string buildCatalogueBytes(const std::string& language) {
  return readBuildFile(std::string(TILEWICK_BUILD_LOCALE_DIR) + "/" + language +
                       "/LC_MESSAGES/tilewick.mo")
      .value_or("");
}

inline MessageCatalogue buildCatalogue(const std::string& language) {
  return MessageCatalogue::parse(buildCatalogueBytes(language)).value_or(MessageCatalogue{});
}

// Whether the text holds a Chinese character or a full-width punctuation mark (U+3000 to U+9FFF,
// U+FF00 to U+FFEF), all of which take three bytes in UTF-8.
inline bool containsChinese(std::string_view text) {
  for (std::size_t index = 0; index + 2 < text.size(); ++index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if ((lead & 0xF0) != 0xE0) continue;
    const unsigned codePoint = ((lead & 0x0Fu) << 12) |
                               ((static_cast<unsigned char>(text[index + 1]) & 0x3Fu) << 6) |
                               (static_cast<unsigned char>(text[index + 2]) & 0x3Fu);
    if (codePoint >= 0x3000 && codePoint <= 0x9FFF) return true;
    if (codePoint >= 0xFF00 && codePoint <= 0xFFEF) return true;
  }
  return false;
}

// Puts a language's catalogue in use for tr() while it lives, and the source texts back after.
class CatalogueInUse {
 public:
  explicit CatalogueInUse(const std::string& language) {
    MessageCatalogue::use(buildCatalogue(language));
  }
  CatalogueInUse(const CatalogueInUse&) = delete;
  CatalogueInUse& operator=(const CatalogueInUse&) = delete;
  ~CatalogueInUse() { MessageCatalogue::use(MessageCatalogue{}); }
};

}  // namespace tilewick
