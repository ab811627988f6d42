/*
 * Fills the two alert descriptions from the settings' current room, server and stored answers.
 * MenuActions::showRoomAndServerSheet reads the response back by the header's field and button
 * indexes, so the order of textFields and buttons must stay as it is.
 */
#include "app/ShellDialogs.h"

namespace tilewick {

AlertDescription ShellDialogs::roomAndServer(const AppConfig& config) {
  AlertDescription alert;
  alert.title = tr(kRoomAndServerTitle);
  alert.messageText = tr("切换云端房间与服务器");
  alert.informativeText =
      tr("输入房间名即可与团队成员进入同一实时像素园区，或自定义 Cloudflare Worker 地址。");
  AlertTextField room;
  room.label = tr("房间号 (room)：");
  room.text = config.roomID();
  room.placeholder = "main";
  room.labelWidth = kLabelWidth;
  room.width = kFieldWidth;
  room.height = kFieldHeight;
  // The server field copies the room field's label width and sizes so the two rows line up, then
  // overrides its own label, text and placeholder.
  AlertTextField server = room;
  server.label = tr("云端服务器 URL：");
  server.text = config.serverURL();
  server.placeholder = config.defaultServerURL();
  alert.textFields = {room, server};
  alert.hint = tr("提示：留空服务器地址将自动恢复默认 Cloudflare 线上园区。");
  // The member's answers to embedded sites that asked for a device are cleared here.
  if (!config.frameMediaAnswers().empty()) {
    // The checkbox is offered only when answers are stored; MenuActions clears them when
    // response.checkBoxTicked is set.
    alert.checkBoxLabel = tr("忘记嵌入网页的摄像头、麦克风和屏幕授权");
  }
  // This order must match kConnectButton (0) and kCancelButton (1).
  alert.buttons = {tr("连接园区"), tr("取消")};
  alert.defaultButton = kConnectButton;
  alert.cancelButton = kCancelButton;
  return alert;
}

AlertDescription ShellDialogs::about(const AppConfig& config) {
  AlertDescription alert;
  alert.title = tr(kAboutTitle);
  alert.messageText = "Tilewick";
  // Translators: {1} is the campus server's address, {2} the room.
  alert.informativeText = tr(
      "青苔谷 × Tilewick 四大连通像素办公大世界（macOS 原生桌面端 v7.1）\n\n云端地址：{1}\n"
      "当前房间：{2}",
      {config.serverURL(), config.roomID()});
  alert.buttons = {tr("好")};
  return alert;
}

}  // namespace tilewick
