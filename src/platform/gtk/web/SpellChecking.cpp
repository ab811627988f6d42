#include "platform/gtk/web/SpellChecking.h"

#include <enchant.h>

#include <memory>

namespace tilewick {
namespace {

struct EnchantBrokerDeleter {
  void operator()(EnchantBroker* broker) const { enchant_broker_free(broker); }
};

}  // namespace

// Asks the same dictionary providers the engine uses, without loading a dictionary.
std::vector<std::string> SpellChecking::dictionaries(const std::vector<std::string>& languages) {
  std::vector<std::string> found;
  std::unique_ptr<EnchantBroker, EnchantBrokerDeleter> broker(enchant_broker_init());
  if (!broker) return found;
  for (const std::string& language : languages) {
    if (enchant_broker_dict_exists(broker.get(), language.c_str())) found.push_back(language);
  }
  return found;
}

std::vector<std::string> SpellChecking::setLanguages(const std::vector<std::string>& languages) {
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_, list.data());
  // The engine keeps only the languages it found a dictionary for.
  std::vector<std::string> accepted;
  if (const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context_)) {
    for (; *loaded; ++loaded) accepted.emplace_back(*loaded);
  }
  webkit_web_context_set_spell_checking_enabled(context_, !accepted.empty());
  return accepted;
}

}  // namespace tilewick
