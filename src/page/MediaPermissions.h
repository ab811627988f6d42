#pragma once

#include "page/FramePowers.h"
#include "platform/Dialogs.h"
#include "base/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/WebView.h"
#include "settings/AppConfig.h"

#include <deque>
#include <functional>
#include <vector>

namespace tilewick {

// Camera, microphone and screen. Campus documents have them without a question; a frame of
// another site (which the engine lets ask only where the campus delegated the device to it) gets
// them only once the member agreed, in a question naming its origin and the devices. The answer
// is kept per origin and device; the member can clear the answers from the room and server
// dialog. A request nobody announced, or from an opaque document, is refused.
class MediaPermissions {
 public:
  MediaPermissions(Dialogs& dialogs, Scheduler& scheduler, AppConfig& config,
                   const FrameRequesters& requesters)
      : dialogs_(dialogs), scheduler_(scheduler), config_(config), requesters_(requesters) {}
  MediaPermissions(const MediaPermissions&) = delete;
  MediaPermissions& operator=(const MediaPermissions&) = delete;

  // `answer` runs once: at once when the campus asks or the member answered before, else after
  // the member's answer to the question, which waits its turn on the main loop.
  void decide(const MediaPermissionRequest& request, std::function<void(bool)> answer);

  static constexpr double kQuestionAcceptDelaySeconds = 1;

 private:
  struct Waiting {
    RequestingDocument asker;
    std::vector<MediaDevice> devices;
    std::function<void(bool)> answer;
  };

  // The remembered answer for all of these devices: nothing while one of them was never asked.
  std::optional<bool> rememberedAnswer(const std::string& origin,
                                       const std::vector<MediaDevice>& devices) const;
  void askNext();

  Dialogs& dialogs_;
  Scheduler& scheduler_;
  AppConfig& config_;
  const FrameRequesters& requesters_;
  std::deque<Waiting> waiting_;
  bool asking_ = false;
  Lifetime lifetime_;
};

// The devices a request asks for, in a fixed order.
std::vector<MediaDevice> requestedDevices(const MediaPermissionRequest& request);

}  // namespace tilewick
