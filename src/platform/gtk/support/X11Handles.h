#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <memory>

namespace tilewick {

// Owning wrappers for Xlib resources.

struct XDisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using XDisplayPtr = std::unique_ptr<Display, XDisplayCloser>;

// Memory that Xlib hands out and XFree releases (property data, class hints, infos).
struct XFreeDeleter {
  void operator()(void* memory) const {
    if (memory) XFree(memory);
  }
};
template <typename T>
using XMemoryPtr = std::unique_ptr<T, XFreeDeleter>;

struct XIDeviceInfoDeleter {
  void operator()(XIDeviceInfo* info) const { XIFreeDeviceInfo(info); }
};
using XIDeviceInfoPtr = std::unique_ptr<XIDeviceInfo, XIDeviceInfoDeleter>;

// The data of a generic (XInput2) event, fetched on construction and freed on destruction.
class XEventCookieData {
 public:
  XEventCookieData(Display* display, XGenericEventCookie& cookie)
      : display_(display), cookie_(cookie), fetched_(XGetEventData(display, &cookie)) {}
  XEventCookieData(const XEventCookieData&) = delete;
  XEventCookieData& operator=(const XEventCookieData&) = delete;
  ~XEventCookieData() {
    if (fetched_) XFreeEventData(display_, &cookie_);
  }
  explicit operator bool() const { return fetched_; }

 private:
  Display* display_;
  XGenericEventCookie& cookie_;
  bool fetched_;
};

}  // namespace tilewick
