#include "platform/gtk/X11PresenceWatcher.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace tilewick {
namespace {

// Windows vanish while their properties are being read; the errors that causes on the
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

// Class names are ISO Latin-1 by the window system's rules; the rest of the client is UTF-8.
std::string latin1ToUtf8(const char* text) {
  std::string out;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c < 0x80) {
      out += static_cast<char>(*c);
    } else {
      out += static_cast<char>(0xC0 | (*c >> 6));
      out += static_cast<char>(0x80 | (*c & 0x3F));
    }
  }
  return out;
}

struct Property {
  XMemoryPtr<unsigned char> data;
  unsigned long count = 0;
  int format = 0;
};

std::optional<Property> readProperty(Display* display, Window window, Atom name, Atom type,
                                     long maxLongs) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  int status = XGetWindowProperty(display, window, name, 0, maxLongs, False, type, &actualType,
                                  &format, &count, &remaining, &raw);
  Property property{XMemoryPtr<unsigned char>(raw), count, format};
  if (status != Success || actualType != type || !property.data) return std::nullopt;
  return property;
}

bool maskHas(const unsigned char* mask, int length, int bit) {
  return bit / 8 < length && (mask[bit / 8] & (1 << (bit % 8)));
}

gboolean handleConnectionReadable(gint, GIOCondition condition, gpointer self) {
  auto* watcher = static_cast<X11PresenceWatcher*>(self);
  // A closed connection is the display going away; the toolkit's own connection ends the
  // process in that case, so this one only stops listening.
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    watcher->connectionClosed();
    return G_SOURCE_REMOVE;
  }
  watcher->processPendingEvents();
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::unique_ptr<X11PresenceWatcher> X11PresenceWatcher::open(const char* displayName,
                                                             Events events) {
  XDisplayPtr display = openDisplay(displayName);
  if (!display) return nullptr;
  std::unique_ptr<X11PresenceWatcher> watcher(
      new X11PresenceWatcher(std::move(display), std::move(events)));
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

X11PresenceWatcher::X11PresenceWatcher(XDisplayPtr display, Events events)
    : display_(std::move(display)), events_(std::move(events)),
      root_(DefaultRootWindow(display_.get())) {
  const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_PID",
                         "_GTK_APPLICATION_ID", "UTF8_STRING"};
  Atom atoms[5];
  XInternAtoms(display_.get(), const_cast<char**>(names), 5, False, atoms);
  activeWindowAtom_ = atoms[0];
  clientListAtom_ = atoms[1];
  wmPidAtom_ = atoms[2];
  gtkApplicationIdAtom_ = atoms[3];
  utf8StringAtom_ = atoms[4];
}

X11PresenceWatcher::~X11PresenceWatcher() {
  source_.reset();
  forgetDisplay(display_.get());
}

void X11PresenceWatcher::selectEvents() {
  Display* display = display_.get();

  // Until an input of a kind is seen, its clock starts at the session's last input of any
  // kind, as the screen saver counts it.
  gint64 start = g_get_monotonic_time();
  int ssError = 0;
  if (XScreenSaverQueryExtension(display, &screenSaverEventBase_, &ssError)) {
    XMemoryPtr<XScreenSaverInfo> info(XScreenSaverAllocInfo());
    if (info && XScreenSaverQueryInfo(display, root_, info.get())) {
      start -= static_cast<gint64>(info->idle) * 1000;
    }
    XScreenSaverSelectInput(display, root_, ScreenSaverNotifyMask);
  } else {
    screenSaverEventBase_ = -1;
  }
  lastInput_.fill(start);

  int eventBase, errorBase;
  int major = 2, minor = 2;
  if (XQueryExtension(display, "XInputExtension", &xiOpcode_, &eventBase, &errorBase) &&
      XIQueryVersion(display, &major, &minor) == Success) {
    unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(rawBits, XI_RawKeyPress);
    XISetMask(rawBits, XI_RawKeyRelease);
    XISetMask(rawBits, XI_RawButtonPress);
    XISetMask(rawBits, XI_RawMotion);
    unsigned char deviceBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(deviceBits, XI_HierarchyChanged);
    XISetMask(deviceBits, XI_DeviceChanged);
    XIEventMask masks[2] = {{XIAllMasterDevices, sizeof rawBits, rawBits},
                            {XIAllDevices, sizeof deviceBits, deviceBits}};
    rawEvents_ = XISelectEvents(display, root_, masks, 2) == Success;
    refreshScrollValuators();
    readKeyRepeatControls();
  } else {
    xiOpcode_ = -1;
  }

  XSelectInput(display, root_, PropertyChangeMask);
  refreshActiveWindow();
  refreshClientList();
  XFlush(display);

  source_ = SourceHandle(g_unix_fd_add_full(G_PRIORITY_DEFAULT, ConnectionNumber(display),
                                            static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                            handleConnectionReadable, this, nullptr));
  processPendingEvents();
}

void X11PresenceWatcher::handleKeyPress() {
  noteInput(InputKind::Key);
  // Key presses into the client's own windows are its own business, not presence elsewhere;
  // only the idle clock notes them.
  if (!frontmostIsOwn_ && events_.onForeignKeyPress) events_.onForeignKeyPress();
}

// Read once when watching begins: a round trip, never made while keys are pressed.
void X11PresenceWatcher::readKeyRepeatControls() {
  struct KeyboardFree {
    void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
  };
  std::unique_ptr<XkbDescRec, KeyboardFree> keyboard(XkbAllocKeyboard());
  if (!keyboard) return;
  const unsigned int which = XkbRepeatKeysMask | XkbPerKeyRepeatMask | XkbControlsEnabledMask;
  if (XkbGetControls(display_.get(), which, keyboard.get()) != Success || !keyboard->ctrls) return;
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
  Display* display = display_.get();
  // Requests made while handling one event may queue further events: keep going until both
  // the connection and Xlib's queue are empty.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    handleEvent(event);
  }
}

void X11PresenceWatcher::handleEvent(XEvent& event) {
  if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
    handleInputEvent(event.xcookie);
  } else if (screenSaverEventBase_ >= 0 && event.type == screenSaverEventBase_ + ScreenSaverNotify) {
    const auto& notify = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
    if (notify.state == ScreenSaverOn && events_.onDisplaySleep) events_.onDisplaySleep();
    if (notify.state == ScreenSaverOff && events_.onDisplayWake) events_.onDisplayWake();
  } else if (event.type == PropertyNotify && event.xproperty.window == root_) {
    if (event.xproperty.atom == activeWindowAtom_) refreshActiveWindow();
    if (event.xproperty.atom == clientListAtom_) refreshClientList();
  } else if (event.type == PropertyNotify && event.xproperty.window == activeWindow_) {
    // A window may take its class only after it was mapped and focused.
    if (event.xproperty.atom == XA_WM_CLASS || event.xproperty.atom == gtkApplicationIdAtom_) {
      refreshActiveWindow();
    }
  }
}

void X11PresenceWatcher::handleInputEvent(XGenericEventCookie& cookie) {
  XEventCookieData data(display_.get(), cookie);
  if (!data) return;
  switch (cookie.evtype) {
    case XI_RawKeyPress: {
      handleKeyPress();
      const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
      if (keyRepeats(raw->detail)) startKeyRepeat(raw->detail);
      break;
    }
    case XI_RawKeyRelease:
      heldKeys_.erase(static_cast<const XIRawEvent*>(cookie.data)->detail);
      break;
    case XI_RawButtonPress: {
      const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
      if (raw->detail == 1) noteInput(InputKind::LeftClick);
      // Buttons 4 to 7: wheel up, down, left, right.
      if (raw->detail >= 4 && raw->detail <= 7) noteInput(InputKind::Scroll);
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

double X11PresenceWatcher::secondsSince(InputKind kind) const {
  return static_cast<double>(g_get_monotonic_time() - lastInput_[static_cast<size_t>(kind)]) / 1e6;
}

std::vector<std::string> X11PresenceWatcher::runningIdentifiers() const {
  std::vector<std::string> identifiers;
  identifiers.reserve(clients_.size());
  for (Window window : clients_) {
    auto found = clientIdentifiers_.find(window);
    if (found != clientIdentifiers_.end() && !found->second.empty()) {
      identifiers.push_back(found->second);
    }
  }
  return identifiers;
}

// Smooth scrolling arrives as motion of dedicated valuators; which ones they are is a
// property of each device.
void X11PresenceWatcher::refreshScrollValuators() {
  scrollValuators_.clear();
  int count = 0;
  XIDeviceInfoPtr devices(XIQueryDevice(display_.get(), XIAllDevices, &count));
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

std::optional<unsigned long> X11PresenceWatcher::cardinalProperty(Window window, Atom property) {
  auto value = readProperty(display_.get(), window, property, XA_CARDINAL, 1);
  if (!value || value->format != 32 || value->count < 1) return std::nullopt;
  return reinterpret_cast<const unsigned long*>(value->data.get())[0];
}

std::string X11PresenceWatcher::identifierOf(Window window) {
  XClassHint hint{nullptr, nullptr};
  std::string identifier;
  if (XGetClassHint(display_.get(), window, &hint)) {
    XMemoryPtr<char> name(hint.res_name);
    XMemoryPtr<char> windowClass(hint.res_class);
    if (windowClass && *windowClass) identifier = latin1ToUtf8(windowClass.get());
  }
  if (identifier.empty()) {
    if (auto id = readProperty(display_.get(), window, gtkApplicationIdAtom_, utf8StringAtom_, 256)) {
      if (id->format == 8) {
        identifier.assign(reinterpret_cast<const char*>(id->data.get()), id->count);
      }
    }
  }
  return identifier;
}

void X11PresenceWatcher::followActiveWindow(Window window) {
  if (window == activeWindow_) return;
  if (activeWindow_ != None && activeWindow_ != root_) {
    XSelectInput(display_.get(), activeWindow_, NoEventMask);
  }
  activeWindow_ = window;
  if (activeWindow_ != None && activeWindow_ != root_) {
    XSelectInput(display_.get(), activeWindow_, PropertyChangeMask);
  }
}

void X11PresenceWatcher::refreshActiveWindow() {
  frontmost_.reset();
  frontmostIsOwn_ = false;
  Window window = None;
  auto active = readProperty(display_.get(), root_, activeWindowAtom_, XA_WINDOW, 1);
  if (active && active->format == 32 && active->count >= 1) {
    window = reinterpret_cast<const unsigned long*>(active->data.get())[0];
  }
  followActiveWindow(window);
  if (window == None) return;
  FrontmostApplication app;
  app.identifier = identifierOf(window);
  auto client = clientIdentifiers_.find(window);
  if (client != clientIdentifiers_.end()) client->second = app.identifier;
  app.name = names_.nameFor(app.identifier).value_or(app.identifier);
  frontmost_ = std::move(app);
  auto pid = cardinalProperty(window, wmPidAtom_);
  frontmostIsOwn_ = pid && *pid == static_cast<unsigned long>(getpid());
}

void X11PresenceWatcher::refreshClientList() {
  std::vector<Window> clients;
  if (auto list = readProperty(display_.get(), root_, clientListAtom_, XA_WINDOW, 4096)) {
    if (list->format == 32) {
      const auto* windows = reinterpret_cast<const unsigned long*>(list->data.get());
      clients.assign(windows, windows + list->count);
    }
  }
  std::map<Window, std::string> identifiers;
  for (Window window : clients) {
    auto known = clientIdentifiers_.find(window);
    identifiers[window] =
        known != clientIdentifiers_.end() ? known->second : identifierOf(window);
  }
  clients_ = std::move(clients);
  clientIdentifiers_ = std::move(identifiers);
}

}  // namespace tilewick
