#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/presence/X11WindowList.h"
#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/support/X11Handles.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tilewick {

// Follows the X session on connections of its own (so its event selections never disturb
// the toolkit's): XInput2 raw events on the root window for the idle clocks and key presses,
// MIT screen-saver notifications for display sleep and wake, and on the first connection the
// window manager's lists (X11WindowList). Everything is read from events as they arrive; the
// queries only read memory.
//
// Key presses come from a second connection that speaks XInput 2.0: the server sends raw
// events of a grabbed device to such a client only when no grab is active, so presses into
// another client's keyboard grab (a screen locker's password field) are never counted.
// Modifier keys alone are no key presses, and the primary button is the logical button 1
// after the device's button map.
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

  // Nothing while no input of that kind was seen since watching began.
  std::optional<double> secondsSince(InputKind kind) const;
  // Since the last input of any kind (modifiers and grabbed keys included); before the first,
  // the screen saver's idle time when watching began.
  double secondsSinceAnyInput() const;
  // Since the last input of any kind seen by this watcher; nothing before the first.
  std::optional<double> secondsSinceSeenInput() const;
  bool hasRawKeyEvents() const { return rawKeyEvents_; }
  // The screen saver blanks the displays (asked when watching began, then followed).
  bool displaysBlanked() const { return displaysBlanked_; }
  const X11WindowList& windows() const { return windows_; }

  // Handles everything the connections have delivered (the main loop calls this).
  void processPendingEvents();

 private:
  // One X connection and its main-loop source.
  struct Connection {
    X11PresenceWatcher* owner;
    XDisplayPtr display;
    SourceHandle source{};
    bool closed = false;
  };

  X11PresenceWatcher(XDisplayPtr display, XDisplayPtr keyDisplay, Events events);
  void selectEvents();
  void selectKeyEvents();
  void watchConnection(Connection& connection);
  static gboolean handleConnectionReadable(gint, GIOCondition condition, gpointer connection);
  void processEvents(Connection& connection);
  void handleEvent(XEvent& event);
  void handleKeyEvent(XEvent& event);
  void handleInputEvent(XGenericEventCookie& cookie);
  void noteInput(InputKind kind);
  void noteAnyInput();
  void handleKeyPress();
  void readModifierKeys();
  bool isPrimaryButton(int deviceId, int physicalButton);
  void readKeyRepeatControls();
  bool keyRepeats(int keycode) const;
  void startKeyRepeat(int keycode);
  void scheduleKeyRepeat(int keycode, int afterMilliseconds);
  void refreshScrollValuators();

  Connection main_;
  Connection keys_;
  Events events_;
  Window root_;
  int xiOpcode_ = -1;
  int keyXiOpcode_ = -1;
  bool rawKeyEvents_ = false;
  int screenSaverEventBase_ = -1;
  bool displaysBlanked_ = false;
  // Boot-clock seconds of the last input of each kind, and of any input.
  std::array<std::optional<double>, 4> lastInput_{};
  double lastAnyInput_ = 0;
  bool anyInputSeen_ = false;
  // Keycodes of the modifier keys (Shift, Lock, Control, Mod1 to Mod5).
  std::set<int> modifierKeycodes_;
  // The server repeats a held key without raw events; the repeats are counted here at the
  // keyboard's own rate, while the key is down.
  bool keyRepeatEnabled_ = false;
  int keyRepeatDelayMs_ = 0;
  int keyRepeatIntervalMs_ = 0;
  std::array<unsigned char, 32> perKeyRepeat_{};
  std::map<int, SourceHandle> heldKeys_;
  // Per slave device, the valuators that scroll.
  std::map<int, std::set<int>> scrollValuators_;
  X11WindowList windows_;
};

}  // namespace tilewick
