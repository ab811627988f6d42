#pragma once

#include "base/MessageCatalogue.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"

namespace tilewick {

// The application's own two dialogs, composed from the settings as they read when one opens.
struct ShellDialogs {
  // Room field first, server field second; "连接园区" (the default) first, "取消" second.
  static AlertDescription roomAndServer(const AppConfig& config);
  static AlertDescription about(const AppConfig& config);

  // Window titles, as the menu rows that open the dialogs name them.
  static constexpr const char* kRoomAndServerTitle = translatable("切换房间 / 服务器地址");
  static constexpr const char* kAboutTitle = translatable("关于 Tilewick");

  static constexpr size_t kConnectButton = 0;
  static constexpr size_t kCancelButton = 1;
  static constexpr size_t kRoomField = 0;
  static constexpr size_t kServerField = 1;
  // The fields' captions and the fields line up in two columns.
  static constexpr double kLabelWidth = 112;
  static constexpr double kFieldWidth = 264;
  static constexpr double kFieldHeight = 24;
};

}  // namespace tilewick
