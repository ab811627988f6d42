#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tilewick {

// One notification in the desktop's notification area.
struct DesktopNotification {
  std::string applicationName;
  // An icon name of the theme, or an absolute path.
  std::string iconName;
  // The desktop entry id of the application, without ".desktop".
  std::string desktopEntry;
  std::string title;
  std::string body;
  // The label of the one action, which opens the campus (a click on the notification).
  std::string actionLabel;
};

struct DesktopNotificationEvents {
  // The user clicked the notification.
  std::function<void(std::uint64_t key)> onActivated;
  // The notification left the desktop (it expired or the user dismissed it) without a click.
  std::function<void(std::uint64_t key)> onDismissed;
};

// The desktop's notification service. The caller names each notification by a key of its own;
// showing a key again replaces the notification shown under it.
class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  virtual void setEvents(DesktopNotificationEvents events) = 0;
  // Whether the desktop has a notification service running now.
  virtual bool isAvailable() const = 0;
  virtual void show(std::uint64_t key, const DesktopNotification& notification) = 0;
  // Takes the notification away; no event follows.
  virtual void withdraw(std::uint64_t key) = 0;
};

}  // namespace tilewick
