#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tilewick {

// Spell checking of what the member types into the page, in the languages the engine has a
// dictionary for.
class SpellChecking {
 public:
  explicit SpellChecking(WebKitWebContext* context) : context_(context) {}

  // The languages of these that have a dictionary.
  static std::vector<std::string> dictionaries(const std::vector<std::string>& languages);
  // Checks in these languages, as far as the engine found their dictionaries; checking is on
  // while any was found. Answers the languages it checks in.
  std::vector<std::string> setLanguages(const std::vector<std::string>& languages);

 private:
  WebKitWebContext* context_;
};

}  // namespace tilewick
