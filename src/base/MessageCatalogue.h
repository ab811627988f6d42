#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tilewick {

// The translations of the client's native texts into one language: a compiled gettext
// catalogue (a .mo file, as msgfmt writes it). A text the catalogue does not translate stays
// as written in the sources, which is also what every text is while no catalogue is in use.
class MessageCatalogue {
 public:
  MessageCatalogue() = default;

  // Reads a .mo file of either byte order; none when the bytes are not one. Only plain
  // messages are kept: entries with a context or plural forms are not the client's.
  static std::optional<MessageCatalogue> parse(std::string_view bytes);

  std::string translate(std::string_view source) const;
  // Every text the catalogue translates, with its translation.
  const std::unordered_map<std::string, std::string>& translations() const {
    return translations_;
  }

  // The catalogue every tr() reads from now on; the process sets it once, before it shows
  // anything.
  static void use(MessageCatalogue catalogue);
  static const MessageCatalogue& current();

 private:
  std::unordered_map<std::string, std::string> translations_;
};

// Marks a source text that is translated later, where it is shown (a constant, a table row),
// so that the catalogue template picks it up.
constexpr const char* translatable(const char* source) { return source; }

// A native text in the member's language. Texts are written in the sources in the language
// they have always had (the interface in Chinese, the command line in English); the catalogue
// in use translates them.
std::string tr(std::string_view source);

// Same for a text with values in it: "{1}", "{2}", … stand for the values, in the order the
// language needs them. The values are put in after translation, never translated themselves.
std::string tr(std::string_view source, std::initializer_list<std::string_view> values);

// Puts the values in place of "{1}", "{2}", …; a placeholder without a value stays as it is.
std::string fillPlaceholders(std::string_view text,
                             std::initializer_list<std::string_view> values);

}  // namespace tilewick
