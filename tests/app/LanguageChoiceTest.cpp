/*
 * Checks how chooseCatalogue picks one of the shipped message catalogues from the locale
 * variables, or none to keep the source texts. It also checks how useMemberLanguage finds that
 * catalogue's file relative to the running program and puts it in use for tr().
 */
#include "app/LanguageChoice.h"
#include "app/BuildCatalogues.h"
#include "fake/FakeFileSystem.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tilewick {
namespace {

const std::vector<std::string> kShipped{"en", "zh_CN", "zh_TW"};
constexpr const char* kSource = "(source texts)";

// An environment written as the shell would set it: "LANGUAGE=fr:de LANG=de_DE.UTF-8".
LocaleEnvironment environment(const std::string& assignments) {
  // Splits the text on white space and reads each word as name=value; other names are ignored. For
  // a word without =, find returns npos, so the name is the whole word, and npos + 1 wraps to 0,
  // making the value the whole word too.
  LocaleEnvironment variables;
  std::istringstream words(assignments);
  for (std::string word; words >> word;) {
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (name == "LANGUAGE") variables.language = value;
    if (name == "LC_ALL") variables.lcAll = value;
    if (name == "LC_MESSAGES") variables.lcMessages = value;
    if (name == "LANG") variables.lang = value;
  }
  return variables;
}

TEST(LanguageChoiceTest, FollowsTheLocaleVariablesInGettextsOrder) {
  struct Case {
    const char* what;
    const char* environment;
    std::string expected;
    // Rows use the shipped en, zh_CN and zh_TW unless they list their own catalogues.
    std::vector<std::string> catalogues = kShipped;
  };
  // A C, POSIX or empty locale gives the source texts, and LANGUAGE is read only under another
  // locale. LC_ALL, then LC_MESSAGES, then LANG decide the locale. zh, zh_CN and zh_SG map to
  // zh_CN; zh_TW, zh_HK and zh_MO map to zh_TW. A region's catalogue comes before its language's.
  // Other languages fall back to en, but Chinese without its catalogue gives the source texts. A C
  // inside LANGUAGE stops the list.
  const std::vector<Case> cases{
      {"nothing set", "", kSource},
      {"C", "LANG=C", kSource},
      {"POSIX", "LANG=POSIX", kSource},
      {"C.UTF-8", "LANG=C.UTF-8", kSource},
      {"an empty LANG", "LANG=", kSource},
      {"LANGUAGE is not read in the C locale", "LANGUAGE=en LANG=C.UTF-8", kSource},
      {"LANGUAGE alone is not read either", "LANGUAGE=zh_TW", kSource},
      {"Simplified Chinese", "LANG=zh_CN.UTF-8", "zh_CN"},
      {"Chinese of Singapore", "LANG=zh_SG.UTF-8", "zh_CN"},
      {"Chinese without a region", "LANG=zh", "zh_CN"},
      {"Traditional Chinese", "LANG=zh_TW.UTF-8", "zh_TW"},
      {"Chinese of Hong Kong", "LANG=zh_HK.UTF-8", "zh_TW"},
      {"Chinese of Macau", "LANG=zh_MO", "zh_TW"},
      {"English of the US", "LANG=en_US.UTF-8", "en"},
      {"English of Britain", "LANG=en_GB.UTF-8", "en"},
      {"a language without a catalogue", "LANG=de_DE.UTF-8", "en"},
      {"with a modifier", "LANG=fr_FR.UTF-8@euro", "en"},
      {"LC_MESSAGES before LANG", "LC_MESSAGES=zh_TW.UTF-8 LANG=en_US.UTF-8", "zh_TW"},
      {"LC_ALL before LC_MESSAGES", "LC_ALL=de_DE.UTF-8 LC_MESSAGES=zh_TW.UTF-8", "en"},
      {"LC_ALL=C wins over all", "LC_ALL=C LC_MESSAGES=zh_TW.UTF-8 LANG=zh_TW.UTF-8", kSource},
      {"LANGUAGE before the locale", "LANGUAGE=zh_TW:en LANG=en_US.UTF-8", "zh_TW"},
      {"LANGUAGE's first language with a catalogue", "LANGUAGE=fr:de:zh_CN LANG=de_DE.UTF-8",
       "zh_CN"},
      {"then the locale", "LANGUAGE=fr:de LANG=zh_CN.UTF-8", "zh_CN"},
      {"empty entries of LANGUAGE", "LANGUAGE=::en_GB: LANG=de_DE.UTF-8", "en"},
      {"C in LANGUAGE ends the list", "LANGUAGE=de:C:en LANG=de_DE.UTF-8", kSource},
      {"a region's own catalogue first", "LANG=pt_BR.UTF-8", "pt_BR", {"en", "pt", "pt_BR"}},
      {"else its language's", "LANG=pt_PT.UTF-8", "pt", {"en", "pt", "pt_BR"}},
      {"Traditional without its catalogue", "LANG=zh_TW.UTF-8", kSource, {"en"}},
      {"Simplified without a catalogue", "LANG=zh_CN.UTF-8", kSource, {"en"}},
      {"no English either", "LANG=de_DE.UTF-8", kSource, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseCatalogue(environment(c.environment), c.catalogues).value_or(kSource),
              c.expected)
        << c.what;
  }
}

class MemberLanguageTest : public ::testing::Test {
 protected:
  // MessageCatalogue::use sets the catalogue tr() reads for the whole program, so each test ends
  // by putting the source texts back for the tests after it.
  void TearDown() override { MessageCatalogue::use(MessageCatalogue{}); }

  void start(const char* locale) {
    useMemberLanguage(files, environment(locale), {kShipped, "../share/tilewick/locale"});
  }

  FakeFileSystem files;
};

// An installation finds its catalogues from the program's folder wherever its prefix lies; a
// build folder keeps them beside the program.
TEST_F(MemberLanguageTest, FindsTheCatalogueBesideTheProgramOrInItsInstallation) {
  // The installed catalogue is looked up at the program's folder joined with the relative folder,
  // and the file key keeps the ".." as written.
  files.runningExecutable = "/opt/tw/bin/tilewick";
  files.files["/opt/tw/bin/../share/tilewick/locale/en/LC_MESSAGES/tilewick.mo"] =
      buildCatalogueBytes("en");
  start("LANG=en_US.UTF-8");
  EXPECT_EQ(tr("退出 Tilewick"), "Quit Tilewick");

  // A program in a build folder finds its catalogue in a locale folder beside it.
  files.runningExecutable = "/home/user/build/tilewick";
  files.files["/home/user/build/locale/zh_TW/LC_MESSAGES/tilewick.mo"] =
      buildCatalogueBytes("zh_TW");
  start("LANG=zh_TW.UTF-8");
  EXPECT_EQ(tr("退出 Tilewick"), "結束 Tilewick");
}

TEST_F(MemberLanguageTest, KeepsTheSourceTextsWithoutAUsableCatalogue) {
  files.runningExecutable = "/usr/bin/tilewick";
  const std::string installed = "/usr/bin/../share/tilewick/locale/en/LC_MESSAGES/tilewick.mo";
  files.files[installed] = "not a catalogue";
  start("LANG=en_US.UTF-8");
  EXPECT_EQ(tr("退出 Tilewick"), "退出 Tilewick") << "unreadable";
  files.files[installed] = buildCatalogueBytes("en");
  // Even with a good catalogue installed, an unknown program location leaves nowhere to search
  // from.
  files.runningExecutable.reset();
  start("LANG=en_US.UTF-8");
  EXPECT_EQ(tr("退出 Tilewick"), "退出 Tilewick") << "the program's place unknown";
}

}  // namespace
}  // namespace tilewick
