#include "platform/gtk/presence/X11PresenceWatcher.h"

#include "platform/gtk/support/BootClock.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/scrnsaver.h>
#include <glib-unix.h>

#include <algorithm>
#include <set>

namespace tilewick {
namespace {

// Windows vanish while the window list reads their properties; the errors that causes on the
// watcher's own connections are expected and dropped. Errors of any other connection go on to
// whichever handler was installed before (the toolkit's or Xlib's own).
std::set<Display*>& watcherDisplays() {
  static std::set<Display*> displays;
  return displays;
}

XErrorHandler previousErrorHandler = nullptr;

int dropWatcherErrors(Display* display, XErrorEvent* error) {
  if (watcherDisplays().contains(display)) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

void installErrorHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousErrorHandler = XSetErrorHandler(dropWatcherErrors);
}

XDisplayPtr openDisplay(const char* displayName) {
  installErrorHandler();
  XDisplayPtr display(XOpenDisplay(displayName));
  if (display) watcherDisplays().insert(display.get());
  return display;
}

void forgetDisplay(Display* display) { watcherDisplays().erase(display); }

bool maskHas(const unsigned char* mask, int length, int bit) {
  return bit / 8 < length && (mask[bit / 8] & (1 << (bit % 8)));
}

struct XDeviceCloser {
  Display* display;
  void operator()(XDevice* device) const { XCloseDevice(display, device); }
};
using XDevicePtr = std::unique_ptr<XDevice, XDeviceCloser>;

struct XModifierKeymapDeleter {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

bool selectRawEvents(Display* display, Window root, std::initializer_list<int> rawTypes,
                     std::initializer_list<int> deviceTypes) {
  unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
  for (int type : rawTypes) XISetMask(rawBits, type);
  unsigned char deviceBits[XIMaskLen(XI_LASTEVENT)] = {};
  for (int type : deviceTypes) XISetMask(deviceBits, type);
  XIEventMask masks[2] = {{XIAllMasterDevices, sizeof rawBits, rawBits},
                          {XIAllDevices, sizeof deviceBits, deviceBits}};
  return XISelectEvents(display, root, masks, deviceTypes.size() ? 2 : 1) == Success;
}

}  // namespace

std::unique_ptr<X11PresenceWatcher> X11PresenceWatcher::open(const char* displayName,
                                                             Events events) {
  XDisplayPtr display = openDisplay(displayName);
  if (!display) return nullptr;
  XDisplayPtr keyDisplay = openDisplay(displayName);
  std::unique_ptr<X11PresenceWatcher> watcher(
      new X11PresenceWatcher(std::move(display), std::move(keyDisplay), std::move(events)));
  watcher->selectEvents();
  return watcher;
}

bool X11PresenceWatcher::displayHasRawKeyEvents(const char* displayName) {
  XDisplayPtr display = openDisplay(displayName);
  if (!display) return false;
  int opcode, eventBase, errorBase;
  int major = 2, minor = 0;
  bool available =
      XQueryExtension(display.get(), "XInputExtension", &opcode, &eventBase, &errorBase) &&
      XIQueryVersion(display.get(), &major, &minor) == Success;
  forgetDisplay(display.get());
  return available;
}

X11PresenceWatcher::X11PresenceWatcher(XDisplayPtr display, XDisplayPtr keyDisplay, Events events)
    : main_{this, std::move(display)}, keys_{this, std::move(keyDisplay)}, events_(std::move(events)),
      root_(DefaultRootWindow(main_.display.get())), windows_(main_.display.get(), root_) {
  keys_.closed = !keys_.display;
}

X11PresenceWatcher::~X11PresenceWatcher() {
  main_.source.reset();
  keys_.source.reset();
  forgetDisplay(main_.display.get());
  if (keys_.display) forgetDisplay(keys_.display.get());
}

void X11PresenceWatcher::selectEvents() {
  Display* display = main_.display.get();

  // Input before watching began is known only as the screen saver's idle time: it caps the
  // overall idle, and no kind of input claims it.
  lastAnyInput_ = bootClockSeconds();
  int ssError = 0;
  if (XScreenSaverQueryExtension(display, &screenSaverEventBase_, &ssError)) {
    XMemoryPtr<XScreenSaverInfo> info(XScreenSaverAllocInfo());
    if (info && XScreenSaverQueryInfo(display, root_, info.get())) {
      lastAnyInput_ -= static_cast<double>(info->idle) / 1000.0;
      displaysBlanked_ = info->state == ScreenSaverOn;
    }
    XScreenSaverSelectInput(display, root_, ScreenSaverNotifyMask);
  } else {
    screenSaverEventBase_ = -1;
  }

  int eventBase, errorBase;
  int major = 2, minor = 2;
  if (XQueryExtension(display, "XInputExtension", &xiOpcode_, &eventBase, &errorBase) &&
      XIQueryVersion(display, &major, &minor) == Success) {
    // Key presses here only show presence; they are counted on the key connection.
    selectRawEvents(display, root_,
                    {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawMotion},
                    {XI_HierarchyChanged, XI_DeviceChanged});
    refreshScrollValuators();
    readKeyRepeatControls();
  } else {
    xiOpcode_ = -1;
  }
  selectKeyEvents();

  windows_.startFollowing();
  XFlush(display);

  watchConnection(main_);
  watchConnection(keys_);
  processPendingEvents();
}

void X11PresenceWatcher::selectKeyEvents() {
  if (keys_.closed) return;
  Display* display = keys_.display.get();
  int eventBase, errorBase;
  int major = 2, minor = 0;
  rawKeyEvents_ =
      XQueryExtension(display, "XInputExtension", &keyXiOpcode_, &eventBase, &errorBase) &&
      XIQueryVersion(display, &major, &minor) == Success &&
      selectRawEvents(display, DefaultRootWindow(display), {XI_RawKeyPress, XI_RawKeyRelease}, {});
  if (!rawKeyEvents_) keyXiOpcode_ = -1;
  readModifierKeys();
  XFlush(display);
}

void X11PresenceWatcher::watchConnection(Connection& connection) {
  if (connection.closed) return;
  connection.source = SourceHandle(g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, ConnectionNumber(connection.display.get()),
      static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), handleConnectionReadable,
      &connection, nullptr));
}

gboolean X11PresenceWatcher::handleConnectionReadable(gint, GIOCondition condition,
                                                      gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  // A closed connection is the display going away; the toolkit's own connection ends the
  // process in that case, so this one only stops listening.
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    connection.closed = true;
    connection.source.forget();
    return G_SOURCE_REMOVE;
  }
  connection.owner->processPendingEvents();
  return G_SOURCE_CONTINUE;
}

void X11PresenceWatcher::noteInput(InputKind kind) {
  const double now = bootClockSeconds();
  lastInput_[static_cast<size_t>(kind)] = now;
  lastAnyInput_ = now;
  anyInputSeen_ = true;
}

void X11PresenceWatcher::noteAnyInput() {
  lastAnyInput_ = bootClockSeconds();
  anyInputSeen_ = true;
}

// The modifier map changes rarely (a keyboard layout switch); it is read when watching
// begins and again when the server announces a new one.
void X11PresenceWatcher::readModifierKeys() {
  modifierKeycodes_.clear();
  std::unique_ptr<XModifierKeymap, XModifierKeymapDeleter> map(
      XGetModifierMapping(keys_.display.get()));
  if (!map) return;
  for (int i = 0; i < 8 * map->max_keypermod; ++i) {
    if (map->modifiermap[i] != 0) modifierKeycodes_.insert(map->modifiermap[i]);
  }
}

// Raw events carry the physical button; the device's button map makes it the logical one
// that the user's settings (a left-handed mouse) ask for. The map is read at each press, as a
// change of one device's map is announced only to clients of the old input extension.
bool X11PresenceWatcher::isPrimaryButton(int deviceId, int physicalButton) {
  Display* display = main_.display.get();
  XDevicePtr device(XOpenDevice(display, static_cast<XID>(deviceId)), XDeviceCloser{display});
  if (!device) return physicalButton == 1;
  unsigned char map[256];
  int count = XGetDeviceButtonMapping(display, device.get(), map, sizeof map);
  if (physicalButton < 1 || physicalButton > std::min(count, 256)) return physicalButton == 1;
  return map[physicalButton - 1] == 1;
}

void X11PresenceWatcher::handleKeyPress() {
  noteInput(InputKind::Key);
  // Key presses into the client's own windows are its own business, not presence elsewhere;
  // only the idle clock notes them.
  if (!windows_.frontmostIsOwn() && events_.onForeignKeyPress) events_.onForeignKeyPress();
}

// Read once when watching begins: a round trip, never made while keys are pressed.
void X11PresenceWatcher::readKeyRepeatControls() {
  struct KeyboardFree {
    void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
  };
  std::unique_ptr<XkbDescRec, KeyboardFree> keyboard(XkbAllocKeyboard());
  if (!keyboard) return;
  const unsigned int which = XkbRepeatKeysMask | XkbPerKeyRepeatMask | XkbControlsEnabledMask;
  if (XkbGetControls(main_.display.get(), which, keyboard.get()) != Success || !keyboard->ctrls) return;
  const XkbControlsRec& controls = *keyboard->ctrls;
  keyRepeatEnabled_ = (controls.enabled_ctrls & XkbRepeatKeysMask) != 0 &&
                      controls.repeat_interval > 0;
  keyRepeatDelayMs_ = controls.repeat_delay;
  keyRepeatIntervalMs_ = controls.repeat_interval;
  std::copy(std::begin(controls.per_key_repeat), std::end(controls.per_key_repeat),
            perKeyRepeat_.begin());
}

bool X11PresenceWatcher::keyRepeats(int keycode) const {
  if (!keyRepeatEnabled_ || keycode < 0 || keycode >= 256) return false;
  return (perKeyRepeat_[static_cast<size_t>(keycode / 8)] & (1u << (keycode % 8))) != 0;
}

void X11PresenceWatcher::startKeyRepeat(int keycode) {
  heldKeys_.erase(keycode);  // a press whose release went unseen
  scheduleKeyRepeat(keycode, keyRepeatDelayMs_);
}

void X11PresenceWatcher::scheduleKeyRepeat(int keycode, int afterMilliseconds) {
  using Repeat = CallbackBox<void()>;
  SourceHandle& held = heldKeys_[keycode];
  // Empty, or the repeat now running, which removes itself when it returns.
  held.forget();
  held = SourceHandle(g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max(afterMilliseconds, 1)),
      [](gpointer data) -> gboolean {
        Repeat::from(data).function();
        return G_SOURCE_REMOVE;
      },
      Repeat::make([this, keycode] {
        handleKeyPress();
        scheduleKeyRepeat(keycode, keyRepeatIntervalMs_);
      }),
      Repeat::destroy));
}

void X11PresenceWatcher::processPendingEvents() {
  processEvents(main_);
  processEvents(keys_);
}

void X11PresenceWatcher::processEvents(Connection& connection) {
  if (connection.closed) return;
  Display* display = connection.display.get();
  // Requests made while handling one event may queue further events: keep going until both
  // the connection and Xlib's queue are empty.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (&connection == &keys_) {
      handleKeyEvent(event);
    } else {
      handleEvent(event);
    }
  }
}

void X11PresenceWatcher::handleKeyEvent(XEvent& event) {
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    if (event.xmapping.request != MappingPointer) readModifierKeys();
    return;
  }
  if (event.type != GenericEvent || event.xcookie.extension != keyXiOpcode_) return;
  XEventCookieData data(keys_.display.get(), event.xcookie);
  if (!data) return;
  const int keycode = static_cast<const XIRawEvent*>(event.xcookie.data)->detail;
  if (event.xcookie.evtype == XI_RawKeyRelease) {
    heldKeys_.erase(keycode);
    return;
  }
  if (event.xcookie.evtype != XI_RawKeyPress || modifierKeycodes_.contains(keycode)) return;
  handleKeyPress();
  if (keyRepeats(keycode)) startKeyRepeat(keycode);
}

void X11PresenceWatcher::handleEvent(XEvent& event) {
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
  } else if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
    handleInputEvent(event.xcookie);
  } else if (screenSaverEventBase_ >= 0 && event.type == screenSaverEventBase_ + ScreenSaverNotify) {
    const auto& notify = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
    if (notify.state == ScreenSaverOn || notify.state == ScreenSaverOff) {
      displaysBlanked_ = notify.state == ScreenSaverOn;
    }
    if (notify.state == ScreenSaverOn && events_.onDisplaySleep) events_.onDisplaySleep();
    if (notify.state == ScreenSaverOff && events_.onDisplayWake) events_.onDisplayWake();
  } else {
    windows_.handleEvent(event);
  }
}

void X11PresenceWatcher::handleInputEvent(XGenericEventCookie& cookie) {
  XEventCookieData data(main_.display.get(), cookie);
  if (!data) return;
  switch (cookie.evtype) {
    case XI_RawKeyPress:
      noteAnyInput();
      break;
    case XI_RawKeyRelease:
      // Also seen while a grab hides it from the key connection: a held key stops repeating.
      heldKeys_.erase(static_cast<const XIRawEvent*>(cookie.data)->detail);
      break;
    case XI_RawButtonPress: {
      const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
      noteAnyInput();
      // Buttons 4 to 7: wheel up, down, left, right.
      if (raw->detail >= 4 && raw->detail <= 7) {
        noteInput(InputKind::Scroll);
      } else if (isPrimaryButton(raw->sourceid, raw->detail)) {
        noteInput(InputKind::LeftClick);
      }
      break;
    }
    case XI_RawMotion: {
      const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
      auto scrolling = scrollValuators_.find(raw->sourceid);
      bool moved = false;
      bool scrolled = false;
      for (int bit = 0; bit < raw->valuators.mask_len * 8; ++bit) {
        if (!maskHas(raw->valuators.mask, raw->valuators.mask_len, bit)) continue;
        if (scrolling != scrollValuators_.end() && scrolling->second.contains(bit)) {
          scrolled = true;
        } else {
          moved = true;
        }
      }
      if (moved) noteInput(InputKind::Move);
      if (scrolled) noteInput(InputKind::Scroll);
      break;
    }
    case XI_HierarchyChanged:
    case XI_DeviceChanged:
      refreshScrollValuators();
      break;
    default:
      break;
  }
}

std::optional<double> X11PresenceWatcher::secondsSince(InputKind kind) const {
  const auto& last = lastInput_[static_cast<size_t>(kind)];
  if (!last) return std::nullopt;
  return bootClockSeconds() - *last;
}

double X11PresenceWatcher::secondsSinceAnyInput() const {
  return bootClockSeconds() - lastAnyInput_;
}

std::optional<double> X11PresenceWatcher::secondsSinceSeenInput() const {
  if (!anyInputSeen_) return std::nullopt;
  return bootClockSeconds() - lastAnyInput_;
}

// Smooth scrolling arrives as motion of dedicated valuators; which ones they are is a
// property of each device.
void X11PresenceWatcher::refreshScrollValuators() {
  scrollValuators_.clear();
  int count = 0;
  XIDeviceInfoPtr devices(XIQueryDevice(main_.display.get(), XIAllDevices, &count));
  if (!devices) return;
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& device = devices.get()[i];
    for (int c = 0; c < device.num_classes; ++c) {
      if (device.classes[c]->type != XIScrollClass) continue;
      const auto* scroll = reinterpret_cast<const XIScrollClassInfo*>(device.classes[c]);
      scrollValuators_[device.deviceid].insert(scroll->number);
    }
  }
}

}  // namespace tilewick
