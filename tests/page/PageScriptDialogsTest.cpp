/*
 * Tests how the host shows a page's alert, confirm and prompt dialogs through the platform dialog
 * fake. The fake records each shown dialog and returns queued answers in order. The title, heading
 * and icon depend on whether the asking document is the campus (its origin, or the https form of
 * its host and port) or some other origin. A dialog with no announcing document is refused without
 * being shown.
 */
#include "page/PageHostFixture.h"
#include "page/PageScriptDialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tilewick {
namespace {

// A document's announcement of its dialog, as the client's own script in it makes it.
std::optional<AskingDocument> asking(const std::string& origin, bool topFrame = true) {
  // The document string is built from the origin. The final field is always false in these tests.
  return AskingDocument{origin, topFrame, "document of " + origin, false};
}

// The page's script dialogs, as the page host's web view raises them.
using PageScriptDialogsTest = PageHostFixture;

TEST_F(PageScriptDialogsTest, ScriptDialogsUseTheFixedTitleAndButtons) {
  auto& dialogs = platform.dialogsFake;
  view->document = kCampusDocument;
  // An alert needs no queued answer. It shows a single button and returns no text.
  ScriptDialogAnswer alert =
      view->events.onScriptDialog({ScriptDialogKind::Alert, "Hello", "", asking(kCampusOrigin)});
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, "Tilewick");
  EXPECT_EQ(dialogs.shown[0].messageText, "Tilewick");
  EXPECT_EQ(dialogs.shown[0].informativeText, "Hello");
  EXPECT_EQ(dialogs.shown[0].buttons, std::vector<std::string>{"好"});
  EXPECT_TRUE(dialogs.shown[0].textFields.empty());
  EXPECT_FALSE(alert.text.has_value());

  struct Case {
    ScriptDialogKind kind;
    std::optional<std::size_t> button;
    bool confirmed;
    std::optional<std::string> text;
  };
  // A missing button index stands for a dialog closed without a button, which counts as cancel,
  // the same as button 1.
  const Case cases[] = {
      {ScriptDialogKind::Confirm, 0, true, std::nullopt},
      {ScriptDialogKind::Confirm, 1, false, std::nullopt},
      {ScriptDialogKind::Confirm, std::nullopt, false, std::nullopt},
      {ScriptDialogKind::Prompt, 0, true, "typed"},
      {ScriptDialogKind::Prompt, 1, false, std::nullopt},
      {ScriptDialogKind::Prompt, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case queues its answer before raising the dialog. The typed text is returned only when
    // a prompt is confirmed.
    dialogs.answers.push_back(AlertResponse{c.button, {"typed"}});
    ScriptDialogAnswer answer =
        view->events.onScriptDialog({c.kind, "Name?", "default", asking(kCampusOrigin)});
    const AlertDescription& shown = dialogs.shown.back();
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"确定", "取消"}));
    EXPECT_EQ(shown.defaultButton, 0u);
    EXPECT_EQ(shown.cancelButton, std::optional<std::size_t>(1));
    EXPECT_EQ(answer.confirmed, c.confirmed);
    EXPECT_EQ(answer.text, c.text);
    // Only prompts get a text field, prefilled with the page's default text and with fixed
    // dimensions.
    if (c.kind == ScriptDialogKind::Prompt) {
      ASSERT_EQ(shown.textFields.size(), 1u);
      EXPECT_EQ(shown.textFields[0].text, "default");
      EXPECT_EQ(shown.textFields[0].width, 320);
      EXPECT_EQ(shown.textFields[0].height, 24);
    }
  }
}

// Only the campus's top document (and frames of its origin) speaks in the client's name; any
// other frame's dialog names its own origin, and a dialog nobody announced is not shown.
TEST_F(PageScriptDialogsTest, ScriptDialogsNameTheOriginThatAsks) {
  // The title and heading are the two checked outputs. For other origins, the origin appears in
  // both.
  struct Case {
    const char* name;
    const char* topDocument;
    const char* sender;
    const char* title;
    const char* heading;
  };
  const Case cases[] = {
      {"the campus", kCampusDocument, kCampusOrigin, "Tilewick", "Tilewick"},
      {"the default server", "https://campus.example.test/x", "https://campus.example.test",
       "Tilewick", "Tilewick"},
      {"a frame of another site", kCampusDocument, "https://ads.example",
       "https://ads.example", "https://ads.example 上的网页显示："},
      {"a frame on the campus host, another port", kCampusDocument, "http://127.0.0.1:9000",
       "http://127.0.0.1:9000", "http://127.0.0.1:9000 上的网页显示："},
      // The https form of an http campus is the campus too.
      {"a frame of https on the http campus's host", kCampusDocument, "https://127.0.0.1:8123",
       "Tilewick", "Tilewick"},
      {"a sandboxed or data: frame", kCampusDocument, "null", "嵌入的网页", "嵌入的网页显示："},
      {"a foreign page the campus went to", "https://elsewhere.example/", "https://elsewhere.example",
       "https://elsewhere.example", "https://elsewhere.example 上的网页显示："},
      // The campus's own content, wherever it is drawn.
      {"a campus frame inside a foreign page", "https://elsewhere.example/", kCampusOrigin,
       "Tilewick", "Tilewick"},
  };
  auto& dialogs = platform.dialogsFake;
  for (const Case& c : cases) {
    view->document = c.topDocument;
    dialogs.answers.push_back(AlertResponse{0, {"typed"}});
    ScriptDialogAnswer answer =
        view->events.onScriptDialog({ScriptDialogKind::Prompt, "密码？", "",
                                     asking(c.sender, std::string(c.topDocument).rfind(c.sender, 0) == 0)});
    ASSERT_FALSE(dialogs.shown.empty()) << c.name;
    const AlertDescription& shown = dialogs.shown.back();
    EXPECT_EQ(shown.title, c.title) << c.name;
    EXPECT_EQ(shown.messageText, c.heading) << c.name;
    EXPECT_EQ(shown.informativeText, "密码？") << c.name;
    // The application icon appears exactly when the dialog speaks as the client.
    EXPECT_EQ(shown.applicationIcon, std::string(c.title) == "Tilewick") << c.name;
    EXPECT_EQ(answer.text, "typed") << c.name;
    // Clearing the list after each case makes the next case's shown.back() its own dialog.
    dialogs.shown.clear();
  }

  view->document = kCampusDocument;
  for (ScriptDialogKind kind :
       {ScriptDialogKind::Alert, ScriptDialogKind::Confirm, ScriptDialogKind::Prompt}) {
    // Without an AskingDocument, every kind returns not confirmed and no text. Because no answer
    // is queued, nothing is consumed either.
    ScriptDialogAnswer answer = view->events.onScriptDialog({kind, "Hi", "x", std::nullopt});
    EXPECT_FALSE(answer.confirmed);
    EXPECT_FALSE(answer.text.has_value());
  }
  EXPECT_TRUE(dialogs.shown.empty()) << "a dialog nobody announced is refused unseen";
}

}  // namespace
}  // namespace tilewick
