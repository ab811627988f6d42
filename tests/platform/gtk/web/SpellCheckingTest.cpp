#include "platform/gtk/web/SpellChecking.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tilewick {
namespace {

class SpellCheckingTest : public ::testing::Test {
 protected:
  // The engine's context draws on the toolkit, which needs a display.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !gtk_init_check(nullptr, nullptr)) {
      GTEST_SKIP() << "needs a display (DISPLAY) for the engine's context";
    }
    context = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    spelling = std::make_unique<SpellChecking>(context.get());
  }

  GObjectRef<WebKitWebContext> context;
  std::unique_ptr<SpellChecking> spelling;
};

// The engine keeps the languages it has a dictionary for (hunspell-en-us is installed), and
// checks spelling only while it has one.
TEST_F(SpellCheckingTest, KeepsTheLanguagesWithADictionary) {
  EXPECT_EQ(spelling->setLanguages({"en_US"}), (std::vector<std::string>{"en_US"}));
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context.get()));
  EXPECT_EQ(spelling->setLanguages({"xx_YY"}), std::vector<std::string>{});
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context.get()));
}

// Asking which languages have a dictionary loads none of them into the engine.
TEST_F(SpellCheckingTest, DictionariesAreFoundWithoutLoadingThem) {
  EXPECT_EQ(SpellChecking::dictionaries({"xx_YY", "en_US"}), (std::vector<std::string>{"en_US"}));
  const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context.get());
  EXPECT_TRUE(!loaded || !*loaded);
}

}  // namespace
}  // namespace tilewick
