#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/DesktopEntryNames.h"
#include "platform/gtk/GObjectHandles.h"
#include "platform/gtk/X11Handles.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilewick {

// Follows the X session on a connection of its own (so its event selections never disturb
// the toolkit's): XInput2 raw events on the root window for the idle clocks and key presses,
// MIT screen-saver notifications for display sleep and wake, and the window manager's
// _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST for the frontmost and running applications.
// Everything is read from events as they arrive; the queries only read memory.
class X11PresenceWatcher {
 public:
  struct Events {
    std::function<void()> onForeignKeyPress;
    std::function<void()> onDisplaySleep;
    std::function<void()> onDisplayWake;
  };

  // Nothing when the display cannot be opened.
  static std::unique_ptr<X11PresenceWatcher> open(const char* displayName, Events events);
  // Whether the display offers XInput2 raw key events; opens a short-lived connection.
  static bool displayHasRawKeyEvents(const char* displayName);
  ~X11PresenceWatcher();

  double secondsSince(InputKind kind) const;
  bool hasRawKeyEvents() const { return rawEvents_; }
  std::optional<FrontmostApplication> frontmost() const { return frontmost_; }
  std::vector<std::string> runningIdentifiers() const;

  // Handles everything the connection has delivered (the main loop calls this).
  void processPendingEvents();
  // The connection's source removed itself: nothing more arrives.
  void connectionClosed() { source_.forget(); }

 private:
  X11PresenceWatcher(XDisplayPtr display, Events events);
  void selectEvents();
  void handleEvent(XEvent& event);
  void handleInputEvent(XGenericEventCookie& cookie);
  void noteInput(InputKind kind) { lastInput_[static_cast<size_t>(kind)] = g_get_monotonic_time(); }
  void handleKeyPress();
  void readKeyRepeatControls();
  bool keyRepeats(int keycode) const;
  void startKeyRepeat(int keycode);
  void scheduleKeyRepeat(int keycode, int afterMilliseconds);
  void refreshScrollValuators();
  void refreshActiveWindow();
  void followActiveWindow(Window window);
  void refreshClientList();
  std::string identifierOf(Window window);
  std::optional<unsigned long> cardinalProperty(Window window, Atom property);

  XDisplayPtr display_;
  Events events_;
  Window root_;
  SourceHandle source_;
  int xiOpcode_ = -1;
  bool rawEvents_ = false;
  int screenSaverEventBase_ = -1;
  Atom activeWindowAtom_;
  Atom clientListAtom_;
  Atom wmPidAtom_;
  Atom gtkApplicationIdAtom_;
  Atom utf8StringAtom_;
  // Monotonic microseconds of the last input of each kind.
  std::array<gint64, 4> lastInput_{};
  // The server repeats a held key without raw events; the repeats are counted here at the
  // keyboard's own rate, while the key is down.
  bool keyRepeatEnabled_ = false;
  int keyRepeatDelayMs_ = 0;
  int keyRepeatIntervalMs_ = 0;
  std::array<unsigned char, 32> perKeyRepeat_{};
  std::map<int, SourceHandle> heldKeys_;
  // Per slave device, the valuators that scroll.
  std::map<int, std::set<int>> scrollValuators_;
  Window activeWindow_ = None;
  std::optional<FrontmostApplication> frontmost_;
  bool frontmostIsOwn_ = false;
  std::vector<Window> clients_;
  std::map<Window, std::string> clientIdentifiers_;
  DesktopEntryNames names_;
};

}  // namespace tilewick
