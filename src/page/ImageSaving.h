#pragma once

#include "base/Lifetime.h"
#include "page/AlertQueue.h"
#include "page/SaveDialogGate.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tilewick {

// Saves an image the page hands over as a data URL into a PNG file the member chooses: one save
// dialog at a time, and none right after the member dismissed one (SaveDialogGate, shared with
// downloads); a name chosen without ".png" gets it, and its own question before it replaces a
// file of that name.
class ImageSaving {
 public:
  // `hasWindow`: whether the page is shown in a window, without which no dialog opens.
  ImageSaving(Dialogs& dialogs, FileSystem& files, AlertQueue& alerts, SaveDialogGate& gate,
              std::function<bool()> hasWindow);
  ImageSaving(const ImageSaving&) = delete;
  ImageSaving& operator=(const ImageSaving&) = delete;

  // The page's "saveImage" message: `filename` is what the dialog suggests (folders dropped).
  void saveDataURLImage(const std::string& filename, const std::string& dataUrl);

  // The largest image the page may hand over for saving; a larger one is refused unread.
  static constexpr std::size_t kMaximumSavedImageBytes = 64u * 1024 * 1024;

 private:
  void finishSaveImage(const std::string& chosenPath, const std::string& bytes);

  Dialogs& dialogs_;
  FileSystem& files_;
  AlertQueue& alerts_;
  SaveDialogGate& gate_;
  std::function<bool()> hasWindow_;
  Lifetime lifetime_;
};

// The file a saved image goes to: the chosen path, with ".png" added when it has no such
// ending (in any case).
std::string pngSavePath(const std::string& chosenPath);

}  // namespace tilewick
