#include "page/ImageSaving.h"

#include "base/MessageCatalogue.h"
#include "base/UnicodeText.h"
#include "page/DataUrl.h"

#include <optional>
#include <string_view>
#include <utility>

namespace tilewick {
namespace {

// The last part of a path: the file's own name.
std::string_view fileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const char* const kAlertTitle = "Tilewick";

}  // namespace

std::string pngSavePath(const std::string& chosenPath) {
  constexpr std::string_view suffix = ".png";
  const std::string_view name = fileNameOf(chosenPath);
  if (name.size() > suffix.size() &&
      asciiLowercase(std::string(name.substr(name.size() - suffix.size()))) == suffix) {
    return chosenPath;
  }
  return chosenPath + std::string(suffix);
}

ImageSaving::ImageSaving(Dialogs& dialogs, FileSystem& files, AlertQueue& alerts,
                         SaveDialogGate& gate, std::function<bool()> hasWindow)
    : dialogs_(dialogs), files_(files), alerts_(alerts), gate_(gate),
      hasWindow_(std::move(hasWindow)) {}

// Requests the gate refuses are dropped before their image is even decoded.
void ImageSaving::saveDataURLImage(const std::string& filename, const std::string& dataUrl) {
  if (!gate_.mayOpen()) return;
  auto bytes = decodeDataUrlBytes(dataUrl, kMaximumSavedImageBytes);
  if (!bytes) return;
  SaveDialogDescription dialog;
  dialog.title = tr("存储图片");
  dialog.acceptLabel = tr("存储");
  dialog.cancelLabel = tr("取消");
  dialog.suggestedName = suggestedPngFileName(filename);
  dialog.filterName = tr("PNG 图像");
  dialog.mimeTypes = {"image/png"};
  dialog.patterns = {"*.png"};
  dialog.canCreateFolders = true;
  dialog.acceptDelaySeconds = gate_.acceptDelaySeconds();
  if (!hasWindow_()) return;
  // The dialog stays open while further messages are handled; it keeps the bytes meanwhile.
  gate_.opened();
  dialogs_.runSaveDialog(dialog, lifetime_.guard([this, bytes = std::move(*bytes)](
                                                     const std::optional<std::string>& path) {
    gate_.closed(path.has_value());
    if (path) finishSaveImage(*path, bytes);
  }));
}

// The dialog asked about overwriting the name the member typed; when ".png" is added, the file
// under the final name is asked about here, before it is replaced.
void ImageSaving::finishSaveImage(const std::string& chosenPath, const std::string& bytes) {
  const std::string path = pngSavePath(chosenPath);
  if (path == chosenPath || !files_.fileExists(path)) {
    files_.writeFileAtomically(path, bytes);
    return;
  }
  AlertDescription alert;
  alert.title = kAlertTitle;
  alert.messageText = tr("“{1}”已存在。要替换它吗？", {std::string(fileNameOf(path))});
  alert.informativeText = tr("替换后，文件原来的内容将会丢失。");
  alert.buttons = {tr("替换"), tr("取消")};
  alert.defaultButton = 1;
  alert.cancelButton = 1;
  alerts_.show(std::move(alert), lifetime_.guard([this, path, bytes](const AlertResponse& answer) {
    if (answer.button == std::optional<std::size_t>(0)) files_.writeFileAtomically(path, bytes);
  }));
}

}  // namespace tilewick
