#include "app/LanguageChoice.h"

#include "base/MessageCatalogue.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

// Set by the build from po/LINGUAS and the install folders; a build without them ships none.
#ifndef TILEWICK_CATALOGUES
#define TILEWICK_CATALOGUES ""
#endif
#ifndef TILEWICK_LOCALE_DIR_FROM_PROGRAM
#define TILEWICK_LOCALE_DIR_FROM_PROGRAM "../share/locale"
#endif

namespace tilewick {
namespace {

constexpr const char* kDomain = "tilewick";
constexpr const char* kEnglish = "en";
constexpr const char* kSimplifiedChinese = "zh_CN";
constexpr const char* kTraditionalChinese = "zh_TW";

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

bool isCLocale(const std::string& name) {
  return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

// "zh_TW.UTF-8@variant" read as its language ("zh") and its region ("TW", empty without one).
struct LocaleName {
  std::string language;
  std::string region;
};

LocaleName parseLocaleName(const std::string& name) {
  const std::string base = name.substr(0, name.find_first_of(".@"));
  const std::size_t underscore = base.find('_');
  if (underscore == std::string::npos) return {base, ""};
  return {base.substr(0, underscore), base.substr(underscore + 1)};
}

bool writesTraditionalChinese(const std::string& region) {
  return region == "TW" || region == "HK" || region == "MO";
}

std::vector<std::string> split(const std::string& list, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(list);
  for (std::string part; std::getline(stream, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The messages locale: the first of LC_ALL, LC_MESSAGES, LANG that is set.
std::optional<std::string> messagesLocale(const LocaleEnvironment& environment) {
  for (const auto* value : {&environment.lcAll, &environment.lcMessages, &environment.lang}) {
    if (*value && !(*value)->empty()) return **value;
  }
  return std::nullopt;
}

// What one language of the member's list settles: a catalogue, the source texts (an empty
// name), or nothing, so that the next language is tried.
std::optional<std::string> catalogueForLanguage(const std::string& name,
                                                const std::vector<std::string>& catalogues) {
  const auto has = [&](const std::string& catalogue) {
    return std::find(catalogues.begin(), catalogues.end(), catalogue) != catalogues.end();
  };
  if (isCLocale(name)) return std::string();
  const LocaleName locale = parseLocaleName(name);
  if (!locale.region.empty() && has(locale.language + "_" + locale.region)) {
    return locale.language + "_" + locale.region;
  }
  if (locale.language == "zh") {
    // The sources are in Simplified Chinese, which is closer to a reader of Traditional
    // characters than English is.
    const std::string script =
        writesTraditionalChinese(locale.region) ? kTraditionalChinese : kSimplifiedChinese;
    return has(script) ? script : std::string();
  }
  if (has(locale.language)) return locale.language;
  return std::nullopt;
}

}  // namespace

LocaleEnvironment LocaleEnvironment::fromProcess() {
  return {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")};
}

std::optional<std::string> chooseCatalogue(const LocaleEnvironment& environment,
                                           const std::vector<std::string>& catalogues) {
  const std::optional<std::string> locale = messagesLocale(environment);
  if (!locale || isCLocale(*locale)) return std::nullopt;
  std::vector<std::string> languages = split(environment.language.value_or(""), ':');
  languages.push_back(*locale);
  for (const std::string& language : languages) {
    if (auto settled = catalogueForLanguage(language, catalogues)) {
      if (settled->empty()) return std::nullopt;
      return settled;
    }
  }
  if (std::find(catalogues.begin(), catalogues.end(), kEnglish) != catalogues.end()) {
    return std::string(kEnglish);
  }
  return std::nullopt;
}

std::vector<std::string> cataloguePaths(const std::string& programPath,
                                        const std::string& localeDirectoryFromProgram,
                                        const std::string& catalogue) {
  const std::size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = programPath.substr(0, slash);
  const std::string file = "/" + catalogue + "/LC_MESSAGES/" + kDomain + ".mo";
  return {folder + "/locale" + file, folder + "/" + localeDirectoryFromProgram + file};
}

ShippedCatalogues buildShippedCatalogues() {
  return {split(TILEWICK_CATALOGUES, ' '), TILEWICK_LOCALE_DIR_FROM_PROGRAM};
}

void useMemberLanguage(FileSystem& files, const LocaleEnvironment& environment,
                       const ShippedCatalogues& shipped) {
  const std::optional<std::string> catalogue = chooseCatalogue(environment, shipped.names);
  const std::optional<std::string> program = files.runningExecutablePath();
  if (!catalogue || !program) return;
  for (const std::string& path :
       cataloguePaths(*program, shipped.localeDirectoryFromProgram, *catalogue)) {
    const std::optional<std::string> bytes = files.readFile(path);
    std::optional<MessageCatalogue> parsed = bytes ? MessageCatalogue::parse(*bytes) : std::nullopt;
    if (parsed) {
      MessageCatalogue::use(std::move(*parsed));
      return;
    }
  }
}

}  // namespace tilewick
