/*
 * Checks the translation catalogues against the texts the sources contain, then the shell's output
 * with the English catalogue in use. Two catalogues read from the build's source-text directory
 * list the texts marked for translation and every literal; the built catalogues are compared with
 * them for coverage and matching placeholders. EnglishShellTest then builds the client in English
 * and checks that menus, tray, page covers, load failure texts and dialogs carry no Chinese, while
 * messages sent to the page keep their source wording.
 */
#include "app/AppMain.h"
#include "app/BuildCatalogues.h"
#include "app/ShellDialogs.h"
#include "fake/FakePlatform.h"
#include "page/LoadFailureTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace tilewick {
namespace {

// A file that cannot be read or parsed gives an empty catalogue, so the size checks below fail
// rather than the test crashing.
MessageCatalogue sourceTexts(const char* name) {
  const std::string path = std::string(TILEWICK_SOURCE_TEXTS_DIR) + "/" + name;
  return MessageCatalogue::parse(readBuildFile(path).value_or("")).value_or(MessageCatalogue{});
}

// A catalogue translates a text when that text is one of its keys; the translation itself is not
// looked at.
bool translates(const MessageCatalogue& catalogue, const std::string& source) {
  return catalogue.translations().count(source) > 0;
}

// The placeholders of a text, "{1}", "{2}", …, in sorted order.
std::vector<std::string> placeholders(const std::string& text) {
  // Only single digits 1 to 9 count, so {0} and {10} are no placeholders; sorting makes order free
  // while duplicates still count. Worked: "{2} of {1}, {2}" gives {1}, {2}, {2}.
  static const std::regex placeholder("\\{[1-9]\\}");
  std::vector<std::string> found;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), placeholder);
       match != std::sregex_iterator(); ++match) {
    found.push_back(match->str());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Every text the sources mark has its translation where a language needs one: English for the
// Chinese interface, Simplified Chinese for the English command line, Traditional Chinese for
// all. The Simplified Chinese catalogue never touches the interface, which stays as written.
TEST(TranslationTest, EveryMarkedTextIsTranslatedWhereItsLanguageDiffers) {
  const MessageCatalogue marked = sourceTexts("marked.mo");
  // More than 50 marked texts shows the catalogue was read and not left empty.
  ASSERT_GT(marked.translations().size(), 50u);
  const MessageCatalogue english = buildCatalogue("en");
  const MessageCatalogue simplified = buildCatalogue("zh_CN");
  const MessageCatalogue traditional = buildCatalogue("zh_TW");
  for (const auto& [source, unused] : marked.translations()) {
    const bool chinese = containsChinese(source);
    EXPECT_EQ(translates(english, source), chinese) << source;
    EXPECT_EQ(translates(simplified, source), !chinese) << source;
    EXPECT_TRUE(translates(traditional, source)) << source;
  }
  // Every translation must use the same placeholders, each the same number of times, as its
  // source.
  for (const MessageCatalogue* catalogue : {&english, &simplified, &traditional}) {
    for (const auto& [source, translation] : catalogue->translations()) {
      EXPECT_EQ(placeholders(translation), placeholders(source)) << source;
    }
  }
  for (const auto& [source, translation] : english.translations()) {
    EXPECT_FALSE(containsChinese(translation)) << translation;
  }
}

// A Chinese text in the sources is shown to the member only through tr(). The two that are not
// are never shown: a word looked for in other applications' window titles, and the comment of
// the autostart entry, which the desktop reads.
TEST(TranslationTest, NoChineseTextOfTheSourcesIsLeftUnmarked) {
  const MessageCatalogue marked = sourceTexts("marked.mo");
  const MessageCatalogue literals = sourceTexts("literals.mo");
  // Requiring more literals than marked texts catches a literal catalogue that failed to load and
  // came back empty.
  ASSERT_GT(literals.translations().size(), marked.translations().size());
  for (const auto& [literal, unused] : literals.translations()) {
    if (!containsChinese(literal) || translates(marked, literal)) continue;
    // Only the two never-shown literals are exempt: the bare word, matched exactly, and any
    // literal containing Comment=.
    const bool neverShown = literal == "会议" || literal.find("Comment=") != std::string::npos;
    EXPECT_TRUE(neverShown) << literal;
  }
}

// Collects the alert's visible words; fields add only their labels, since their texts and
// placeholders carry stored values such as the room and the server.
std::vector<std::string> alertTexts(const AlertDescription& alert) {
  std::vector<std::string> texts{alert.title, alert.messageText, alert.informativeText, alert.hint,
                                 alert.checkBoxLabel};
  texts.insert(texts.end(), alert.buttons.begin(), alert.buttons.end());
  for (const AlertTextField& field : alert.textFields) texts.push_back(field.label);
  return texts;
}

// Members are built in declaration order, so the English catalogue object exists before platform,
// config and delegate, and events is taken from the finished delegate.
class EnglishShellTest : public ::testing::Test {
 protected:
  CatalogueInUse english{"en"};
  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", ""}};
  AppDelegate delegate{platform, config};
  ApplicationEvents events = delegate.applicationEvents();

  // Valid only after onActivate has created the web view; at() throws otherwise.
  FakeWebView& page() { return *platform.webViews.at(0); }

  void expectEnglish(const std::vector<std::string>& texts, const std::string& where) {
    for (const std::string& text : texts) {
      EXPECT_FALSE(containsChinese(text)) << where << ": " << text;
    }
  }
};

// After activation, every menu title and row, the tray's tooltip and rows, the page's cover texts,
// each load failure kind's text and both shell dialogs must be free of Chinese.
TEST_F(EnglishShellTest, MenusTrayCoversAndDialogsSpeakTheCataloguesLanguage) {
  events.onActivate();
  const auto& menus = platform.menuBarFake.menus;
  ASSERT_EQ(menus.size(), 6u);
  EXPECT_EQ(menus[0].title, "Tilewick");
  EXPECT_EQ(menus[1].title, "Edit");
  for (const MenuDescription& menu : menus) {
    std::vector<std::string> titles{menu.title};
    for (const MenuItemDescription& item : menu.items) titles.push_back(item.title);
    expectEnglish(titles, "menu " + menu.title);
  }
  FakeStatusItem& tray = *platform.statusItems.at(0);
  EXPECT_EQ(tray.tooltip, "Tilewick · Mini Window & Attendance");
  EXPECT_EQ(tray.items.at(8).title, "Quit Tilewick");
  for (const MenuItemDescription& item : tray.items) expectEnglish({item.title}, "tray");

  const WebViewConfiguration& covers = page().configuration;
  expectEnglish({covers.errorTitle, covers.retryButtonTitle, covers.switchButtonTitle,
                 page().loadingStatusText},
                "covers");
  for (auto kind : {LoadFailureKind::Other, LoadFailureKind::TimedOut,
                    LoadFailureKind::CannotConnect, LoadFailureKind::AddressNotAllowed,
                    LoadFailureKind::ServerError, LoadFailureKind::CutOff,
                    LoadFailureKind::CertificateRejected}) {
    // Every kind gets the same status and address, so only the kind changes the text.
    LoadFailure failure;
    failure.kind = kind;
    failure.httpStatus = 502;
    failure.url = "https://campus.example.test/";
    expectEnglish({loadFailureText(failure)}, "failure text");
  }

  // The room stored between the two dialogs shows up in the About text checked below.
  delegate.menuActions().showRoomAndServerSheet();
  config.setRoomID("Lobby");
  delegate.menuActions().showAboutDialog();
  ASSERT_EQ(platform.dialogsFake.shown.size(), 2u);
  for (const AlertDescription& alert : platform.dialogsFake.shown) {
    expectEnglish(alertTexts(alert), alert.title);
  }
  EXPECT_EQ(platform.dialogsFake.shown[1].informativeText,
            "Moss Valley × Tilewick: four connected pixel office worlds (native macOS desktop "
            "client v7.1)\n\nCloud address: https://campus.example.test\nCurrent room: Lobby");
}

// What the page hears is its contract, in the words it was written with; the member reads the
// same news in the catalogue's language.
TEST_F(EnglishShellTest, ThePageHearsTheSourceTextsWhileTheMemberReadsTranslations) {
  // With settings writes failing, changing the mini window and running the pending tasks yields
  // exactly one alert, in English, while a script sent to the page starts with the Chinese source
  // text.
  events.onActivate();
  page().events.onLoadFinished();
  platform.settings.failWrites = true;
  delegate.windowController()->setMiniWindowMode(true, true, false);
  platform.schedulerFake.runPending();
  ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_EQ(platform.dialogsFake.shown[0].messageText, "Settings Cannot Be Saved");
  expectEnglish(alertTexts(platform.dialogsFake.shown[0]), "alert");
  const auto& scripts = page().scripts;
  EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [](const std::string& script) {
    return script.rfind("window.__onNativeSettingsUnsaved?.(\"无法写入设置文件", 0) == 0;
  }));
}

}  // namespace
}  // namespace tilewick
