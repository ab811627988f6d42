#include "base/MessageCatalogue.h"

#include <cstdint>
#include <utility>

namespace tilewick {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderBytes = 28;
// Separates a context from its message in a key ("context\x04message").
constexpr char kContextSeparator = '\x04';

// Reads the file's 32-bit words in the byte order it was written in.
class MoReader {
 public:
  MoReader(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::optional<std::uint32_t> word(std::uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
      const std::uint64_t position = offset + (bigEndian_ ? index : 3 - index);
      value = (value << 8) | static_cast<unsigned char>(bytes_[position]);
    }
    return value;
  }

  // The string that entry `index` of the table at `table` describes (its length, its offset).
  std::optional<std::string_view> string(std::uint32_t table, std::uint32_t index) const {
    const std::uint64_t entry = table + std::uint64_t{index} * 8;
    const auto length = word(entry);
    const auto offset = word(entry + 4);
    if (!length || !offset || std::uint64_t{*offset} + *length > bytes_.size()) return std::nullopt;
    return bytes_.substr(*offset, *length);
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

std::optional<bool> isBigEndian(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const auto magic = MoReader(bytes, false).word(0);
  if (magic == kMagic) return false;
  if (magic == kSwappedMagic) return true;
  return std::nullopt;
}

// The header (the empty message), messages with a context and messages with plural forms
// (a NUL between the singular and the plural) are of no use to tr().
bool isPlainMessage(std::string_view source) {
  return !source.empty() && source.find(kContextSeparator) == std::string_view::npos &&
         source.find('\0') == std::string_view::npos;
}

MessageCatalogue& currentCatalogue() {
  static MessageCatalogue catalogue;
  return catalogue;
}

}  // namespace

std::optional<MessageCatalogue> MessageCatalogue::parse(std::string_view bytes) {
  const std::optional<bool> bigEndian = isBigEndian(bytes);
  if (!bigEndian) return std::nullopt;
  const MoReader reader(bytes, *bigEndian);
  const auto revision = reader.word(4);
  const auto count = reader.word(8);
  const auto sources = reader.word(12);
  const auto translations = reader.word(16);
  // Major revisions 0 and 1 share this layout; a later one may not.
  if (!revision || (*revision >> 16) > 1 || !count || !sources || !translations) {
    return std::nullopt;
  }
  MessageCatalogue catalogue;
  for (std::uint32_t index = 0; index < *count; ++index) {
    const auto source = reader.string(*sources, index);
    const auto translation = reader.string(*translations, index);
    if (!source || !translation) return std::nullopt;
    if (isPlainMessage(*source)) catalogue.translations_.emplace(*source, *translation);
  }
  return catalogue;
}

std::string MessageCatalogue::translate(std::string_view source) const {
  const auto found = translations_.find(std::string(source));
  return found == translations_.end() ? std::string(source) : found->second;
}

void MessageCatalogue::use(MessageCatalogue catalogue) {
  currentCatalogue() = std::move(catalogue);
}

const MessageCatalogue& MessageCatalogue::current() { return currentCatalogue(); }

std::string tr(std::string_view source) { return MessageCatalogue::current().translate(source); }

std::string tr(std::string_view source, std::initializer_list<std::string_view> values) {
  return fillPlaceholders(tr(source), values);
}

// One pass over the text: a value that itself holds "{2}" is not filled again.
std::string fillPlaceholders(std::string_view text,
                             std::initializer_list<std::string_view> values) {
  std::string filled;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t open = text.find('{', position);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view digits = text.substr(open + 1, close - open - 1);
    const bool isNumber = digits.size() == 1 && digits[0] >= '1' && digits[0] <= '9';
    const std::size_t number = isNumber ? static_cast<std::size_t>(digits[0] - '0') : 0;
    filled.append(text.substr(position, open - position));
    if (number >= 1 && number <= values.size()) {
      filled.append(*(values.begin() + (number - 1)));
      position = close + 1;
    } else {
      filled.push_back('{');
      position = open + 1;
    }
  }
  filled.append(text.substr(position));
  return filled;
}

}  // namespace tilewick
