/*
 * Decides camera, microphone and screen requests. decide classifies the asker through
 * FrameRequesters and takes decideFramePower's MediaCapture answer. Only an AskMember request with
 * at least one device goes on to remembered answers or a question. Requests still unanswered wait
 * in waiting_, and asking_ keeps a single askNext task posted at a time. That task drains the
 * queue on the main loop, asks with runAlert, and stores each answer per origin and device in
 * AppConfig.
 */
#include "page/MediaPermissions.h"

#include "base/MessageCatalogue.h"

#include <algorithm>
#include <utility>

namespace tilewick {
namespace {

std::string devicesText(const std::vector<MediaDevice>& devices) {
  const auto has = [&devices](MediaDevice device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
  };
  // Screen takes precedence: a request for the screen and the microphone is named only as the
  // screen. An empty list would read as the microphone, but decide never asks about no devices.
  if (has(MediaDevice::Screen)) return tr("屏幕");
  if (has(MediaDevice::Camera) && has(MediaDevice::Microphone)) return tr("摄像头和麦克风");
  if (has(MediaDevice::Camera)) return tr("摄像头");
  return tr("麦克风");
}

AlertDescription mediaQuestion(const RequestingDocument& asker,
                               const std::vector<MediaDevice>& devices) {
  AlertDescription alert;
  alert.title = asker.shownName();
  // Translators: {1} is the web page's origin ("https://board.example"), {2} the devices.
  alert.messageText = tr("允许 {1} 使用你的{2}吗？", {asker.shownName(), devicesText(devices)});
  alert.informativeText =
      tr("这个网页嵌入在园区里，但不属于园区。你的回答会被记住，可在“切换房间 / 服务器地址”中清除。");
  alert.buttons = {tr("允许"), tr("不允许")};
  // The second, refusing button is both default and cancel, so the confirming and dismissing keys
  // both decline. The accept delay keeps a stray click from allowing.
  alert.defaultButton = 1;
  alert.cancelButton = 1;
  alert.applicationIcon = false;
  alert.acceptDelaySeconds = MediaPermissions::kQuestionAcceptDelaySeconds;
  return alert;
}

}  // namespace

// The order is always microphone, camera, screen, whatever the request's own order.
std::vector<MediaDevice> requestedDevices(const MediaPermissionRequest& request) {
  std::vector<MediaDevice> devices;
  if (request.microphone) devices.push_back(MediaDevice::Microphone);
  if (request.camera) devices.push_back(MediaDevice::Camera);
  if (request.screen) devices.push_back(MediaDevice::Screen);
  return devices;
}

void MediaPermissions::decide(const MediaPermissionRequest& request,
                              std::function<void(bool)> answer) {
  // waiting_ and asking_ have no lock, so all of this runs on the main thread.
  TILEWICK_ASSERT_MAIN_THREAD(scheduler_);
  // A request without an asker stays Opaque, which MediaCapture refuses.
  const RequestingDocument asker =
      request.asker ? requesters_.fromOrigin(request.asker->origin, request.asker->topFrame)
                    : RequestingDocument{};
  const std::vector<MediaDevice> devices = requestedDevices(request);
  // No gesture is passed: MediaCapture's answer never depends on it.
  const PowerAnswer power = decideFramePower(FramePower::MediaCapture, asker.requester, false);
  // Grant and Refuse are answered at once. A request for no devices is refused, even for the
  // campus.
  if (power != PowerAnswer::AskMember || devices.empty()) {
    answer(power == PowerAnswer::Grant && !devices.empty());
    return;
  }
  // AskMember comes only from OtherFrame, which fromOrigin sets only once the origin parsed, so
  // origin is present.
  if (auto remembered = rememberedAnswer(asker.origin->toString(), devices)) {
    answer(*remembered);
    return;
  }
  waiting_.push_back(Waiting{asker, devices, std::move(answer)});
  // A posted or running askNext will reach this entry, including one queued while its question is
  // open.
  if (asking_) return;
  asking_ = true;
  scheduler_.post(lifetime_.guard([this] { askNext(); }));
}

std::optional<bool> MediaPermissions::rememberedAnswer(
    const std::string& origin, const std::vector<MediaDevice>& devices) const {
  const std::vector<MediaAnswer> answers = config_.frameMediaAnswers();
  bool allAllowed = true;
  for (MediaDevice device : devices) {
    auto known = std::find_if(answers.begin(), answers.end(), [&](const MediaAnswer& answer) {
      return answer.origin == origin && answer.device == device;
    });
    if (known == answers.end()) {
      allAllowed = false;
      continue;
    }
    // One remembered refusal refuses the whole request. Only all-allowed gives true. Example:
    // camera allowed and microphone never asked gives nothing; microphone refused gives false.
    if (!known->allowed) return false;
  }
  if (allAllowed) return true;
  return std::nullopt;
}

// One question at a time; a request that waited is answered from the member's earlier answer
// when that covers it.
void MediaPermissions::askNext() {
  while (!waiting_.empty()) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    const std::string origin = next.asker.origin->toString();
    // Checked again because an earlier question in the same drain may have covered this one: two
    // camera requests from one origin are asked about once.
    std::optional<bool> allowed = rememberedAnswer(origin, next.devices);
    if (!allowed) {
      const AlertResponse response = dialogs_.runAlert(mediaQuestion(next.asker, next.devices));
      // Only the first button allows; any other response, including none, refuses. The answer is
      // stored for each requested device.
      allowed = response.button == std::optional<std::size_t>(0);
      for (MediaDevice device : next.devices) {
        config_.rememberFrameMediaAnswer(MediaAnswer{origin, device, *allowed});
      }
    }
    next.answer(*allowed);
  }
  // Cleared only once the queue is empty, so the next decide posts a new task.
  asking_ = false;
}

}  // namespace tilewick
