/*
 * Checks how the page host handles the page's "saveImage" messages. The data URL is decoded
 * strictly before any dialog opens, the save dialog suggests a PNG name built from the page's
 * filename, and the chosen path receives the decoded bytes. Each test drives this through post()
 * and the fake dialogs: a request opens a save dialog, answerSave() settles it with a path or with
 * nullopt for a dismissal, and only then is anything written. One save dialog is shown at a time,
 * and after a dismissal none opens again until the next click in the page, so the order of posts,
 * answers and clicks in each test matters.
 */
#include "page/ImageSaving.h"
#include "page/PageHostFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {
namespace {

// Images the page posts ("saveImage") and the save dialogs they open.
using ImageSavingTest = PageHostFixture;

TEST_F(ImageSavingTest, SaveImageSuggestsAPngNameAndWritesTheDecodedBytes) {
  struct Case {
    const char* filename;
    const char* suggested;
  };
  // Only the last path component of the page's name is kept, and ".png" is appended unless the
  // name already ends in lowercase ".png". So "shot.PNG" gets a second suffix, "../../etc/passwd"
  // becomes "passwd.png", and "dir/" has an empty last component that leaves just ".png".
  const Case cases[] = {{"shot.PNG", "shot.PNG.png"}, {"", ".png"}, {"photo.png", "photo.png"},
                        {"../../etc/passwd", "passwd.png"}, {"dir/", ".png"}};
  for (const Case& c : cases) {
    post({{"type", "saveImage"}, {"filename", c.filename}, {"dataUrl", "data:image/png;base64,iVBORw=="}});
    ASSERT_FALSE(platform.dialogsFake.saveDialogs.empty());
    EXPECT_EQ(platform.dialogsFake.saveDialogs.back().suggestedName, c.suggested) << c.filename;
    // A dismissal blocks further dialogs, so the click that follows is what lets the next case
    // open one.
    platform.dialogsFake.answerSave(std::nullopt);
    view->click();  // the member clicks again
  }
  // The dialog of the last case is checked for the PNG filter and for folder creation.
  const SaveDialogDescription& dialog = platform.dialogsFake.saveDialogs.back();
  EXPECT_EQ(dialog.mimeTypes, std::vector<std::string>{"image/png"});
  EXPECT_EQ(dialog.patterns, std::vector<std::string>{"*.png"});
  EXPECT_TRUE(dialog.canCreateFolders);

  // A JPEG's bytes are saved as they are, under the PNG name chosen.
  post({{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", "data:image/jpeg;base64,/9j/4AAQ"}});
  // The media type in the data URL is not matched against the chosen name; the decoded bytes go
  // unchanged to the path the dialog returned.
  platform.dialogsFake.answerSave("/home/user/Pictures/x.png");
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/x.png"], std::string("\xff\xd8\xff\xe0\x00\x10", 6));
  // No click comes before this request, because the previous dialog ended in a saved file, and
  // that does not block the next one.
  post({{"type", "saveImage"}, {"filename", "y"}, {"dataUrl", "data:image/png;base64,AAAA"}});
  platform.dialogsFake.answerSave(std::nullopt);
  // A dismissed dialog writes nothing, so the fake file map has no entry for this name.
  EXPECT_FALSE(platform.filesFake.files.count("/home/user/Pictures/y.png")) << "cancelled";
}

TEST_F(ImageSavingTest, SaveImageRefusesBadDataUrlsWithoutADialog) {
  // Each entry breaks one rule of the strict Base64 decoding. A refused request opens no dialog,
  // and since nothing is dismissed, no entry blocks the ones after it.
  const char* dataUrls[] = {
      "data:image/png;base64",             // no comma
      "data:image/png;base64,iVBO\nRw==",  // line break
      "data:image/png;base64,iVBO Rw==",   // blank
      "data:image/png;base64,iVBORw=",     // not a multiple of four
      "data:image/png;base64,iV-_Rw==",    // URL-safe alphabet
      "data:image/png;base64,iV=ORw==",    // padding inside
  };
  for (const char* dataUrl : dataUrls) {
    post({{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", dataUrl}});
  }
  EXPECT_TRUE(platform.dialogsFake.saveDialogs.empty());
}

TEST_F(ImageSavingTest, OneSaveDialogAtATime) {
  // All twenty requests arrive while the first dialog is still open.
  for (int request = 0; request < 20; ++request) {
    post({{"type", "saveImage"}, {"filename", "shot" + std::to_string(request)},
          {"dataUrl", "data:image/png;base64,iVBORw=="}});
  }
  ASSERT_EQ(platform.dialogsFake.saveDialogs.size(), 1u);
  // The one dialog shown belongs to the first request.
  EXPECT_EQ(platform.dialogsFake.saveDialogs[0].suggestedName, "shot0.png");
  // Answering with a path ends the first dialog as saved, so a later request may open one without
  // a click.
  platform.dialogsFake.answerSave("/home/user/Pictures/shot0.png");
  post({{"type", "saveImage"}, {"filename", "next"}, {"dataUrl", "data:image/png;base64,iVBORw=="}});
  EXPECT_EQ(platform.dialogsFake.saveDialogs.size(), 2u) << "the next one once it is answered";
}

// A page that asks again each time the member dismisses the dialog gets none until the member
// has clicked in the page again (a key typed into the page does not count); downloads and
// images share the rule.
TEST_F(ImageSavingTest, ADismissedSaveDialogStaysClosedUntilTheMembersNextClick) {
  auto& dialogs = platform.dialogsFake;
  const auto saveImage = [&] {
    post({{"type", "saveImage"}, {"filename", "shot"}, {"dataUrl", "data:image/png;base64,iVBORw=="}});
  };
  const auto offerDownload = [&] {
    auto download = std::make_shared<FakeDownload>("report.csv", kCampusDocument);
    view->events.onDownloadRequested(download);
    return download;
  };
  // A first dialog and then its dismissal: from here on, requests of either kind are refused until
  // a click.
  saveImage();
  dialogs.answerSave(std::nullopt);
  saveImage();
  // A refused download is cancelled rather than left waiting.
  auto refused = offerDownload();
  EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "neither kind opens it again";
  EXPECT_TRUE(refused->cancelled);
  // This marks keyboard input in the page; it does not lift the block.
  view->typedSinceClick = true;
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "typing is no click";

  // A click lifts the block, so the download's request opens the second dialog.
  view->click();
  auto offered = offerDownload();
  ASSERT_EQ(dialogs.saveDialogs.size(), 2u);
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 2u) << "one at a time";
  // Dismissing the download's dialog cancels the download and sets the block again.
  dialogs.answerSave(std::nullopt);
  EXPECT_TRUE(offered->cancelled);
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 2u) << "dismissed again: it waits for a click again";

  view->click();
  saveImage();
  ASSERT_EQ(dialogs.saveDialogs.size(), 3u);
  // A chosen path ends the dialog as saved, which sets no block.
  dialogs.answerSave("/home/user/Pictures/shot.png");
  saveImage();
  EXPECT_EQ(dialogs.saveDialogs.size(), 4u) << "after a saved file the page may ask at once";
}

TEST_F(ImageSavingTest, AChosenNameWithoutPngGetsItAndItsOwnOverwriteQuestion) {
  // Each call posts the same three-byte image, which the checks below read back as "abc", and
  // answers its dialog with the given path.
  const auto save = [&](const std::string& chosen) {
    post({{"type", "saveImage"}, {"filename", "x"}, {"dataUrl", "data:image/png;base64,YWJj"}});
    platform.dialogsFake.answerSave(chosen);
  };
  // The chosen name lacks ".png", so the host writes to the name with the suffix added and never
  // to the name as chosen.
  save("/home/user/Pictures/picture");
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "abc");
  EXPECT_FALSE(platform.filesFake.files.count("/home/user/Pictures/picture"));
  // "Upper.PNG" already counts as a PNG name, so it is written as chosen and no question is asked.
  save("/home/user/Pictures/Upper.PNG");
  EXPECT_EQ(platform.filesFake.files.count("/home/user/Pictures/Upper.PNG"), 1u);
  EXPECT_TRUE(platform.dialogsFake.shown.empty()) << "the dialog itself asked about these";

  // picture.png exists now; the dialog asked about "picture" only.
  platform.filesFake.files["/home/user/Pictures/picture.png"] = "old";
  // This queues the answer to the host's own overwrite question. Button 1 is that question's
  // cancel button, so the old file is kept.
  platform.dialogsFake.answers.push_back(AlertResponse{1, {}});
  save("/home/user/Pictures/picture");
  ASSERT_EQ(platform.dialogsFake.shown.size(), 1u);
  EXPECT_NE(platform.dialogsFake.shown[0].messageText.find("picture.png"), std::string::npos);
  EXPECT_EQ(platform.dialogsFake.shown[0].cancelButton, std::optional<std::size_t>(1));
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "old") << "kept";
  // Button 0 confirms the overwrite, and the new bytes replace the old ones.
  platform.dialogsFake.answers.push_back(AlertResponse{0, {}});
  save("/home/user/Pictures/picture");
  EXPECT_EQ(platform.filesFake.files["/home/user/Pictures/picture.png"], "abc") << "replaced";
}

// The suffix test ignores case and looks only at the last component. ".jpg" gets ".png" appended,
// a directory named "a.png" does not count, and a name made only of ".png" gets a second suffix.
TEST(PngSavePathTest, AddsTheSuffixOnlyWhereItIsMissing) {
  EXPECT_EQ(pngSavePath("/a/b"), "/a/b.png");
  EXPECT_EQ(pngSavePath("/a/b.png"), "/a/b.png");
  EXPECT_EQ(pngSavePath("/a/b.Png"), "/a/b.Png");
  EXPECT_EQ(pngSavePath("/a/b.jpg"), "/a/b.jpg.png");
  EXPECT_EQ(pngSavePath("/a.png/b"), "/a.png/b.png");
  EXPECT_EQ(pngSavePath("/a/.png"), "/a/.png.png");
}

}  // namespace
}  // namespace tilewick
