#pragma once

#include "platform/FileSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// The variables that name the member's language, as gettext reads them.
struct LocaleEnvironment {
  std::optional<std::string> language;    // LANGUAGE: a list of languages, ":" between them
  std::optional<std::string> lcAll;       // LC_ALL
  std::optional<std::string> lcMessages;  // LC_MESSAGES
  std::optional<std::string> lang;        // LANG

  static LocaleEnvironment fromProcess();
};

// The catalogue the native texts come from: none for the texts as the sources have them, else
// the name of one of `catalogues` ("en", "zh_TW").
//
// The messages locale is the first of LC_ALL, LC_MESSAGES and LANG that is set. The C locale
// (also "POSIX", "C.UTF-8", or nothing set) keeps the source texts and, as with gettext, the
// LANGUAGE list is not read then. Otherwise the languages of LANGUAGE and then the locale are
// tried in turn: a language with a catalogue of its own takes it (by its region first,
// "pt_BR", then the language alone, "pt"); Chinese in Simplified characters keeps the source
// texts where there is no catalogue for it, and Traditional characters (Taiwan, Hong Kong,
// Macau) take the Traditional catalogue. A member whose languages the client does not speak
// gets English.
std::optional<std::string> chooseCatalogue(const LocaleEnvironment& environment,
                                           const std::vector<std::string>& catalogues);

// Where the catalogue of that name may lie, most likely first: beside the program in a build
// folder ("<program folder>/locale"), then in the installation the program belongs to
// ("<program folder>/<localeDirectoryFromProgram>"), wherever its prefix was put.
std::vector<std::string> cataloguePaths(const std::string& programPath,
                                        const std::string& localeDirectoryFromProgram,
                                        const std::string& catalogue);

// The catalogues this build ships and where an installation keeps them, relative to the
// installed program's folder.
struct ShippedCatalogues {
  std::vector<std::string> names;
  std::string localeDirectoryFromProgram;
};
ShippedCatalogues buildShippedCatalogues();

// Chooses the catalogue for the environment and puts it in use for tr(). A catalogue that
// cannot be read leaves the source texts.
void useMemberLanguage(FileSystem& files, const LocaleEnvironment& environment,
                       const ShippedCatalogues& shipped);

}  // namespace tilewick
