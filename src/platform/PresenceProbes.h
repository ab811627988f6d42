#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// The kinds of input whose idle clocks the activity monitor reads.
enum class InputKind { Key, LeftClick, Move, Scroll };

// The application whose window has the focus. Either text may be empty when the desktop
// does not tell.
struct FrontmostApplication {
  // A stable identifier of the application (on X11 the window's WM_CLASS class, or its
  // application id).
  std::string identifier;
  // The name the user knows it by.
  std::string name;
};

// An event source that stays connected while this handle exists.
class PresenceSubscription {
 public:
  virtual ~PresenceSubscription() = default;
};

// The local presence signals of the user's session. Every query answers at once from what
// the port already knows (no waiting on another process); a facility the desktop lacks
// answers "no" (false, nothing running, no application, no input seen). Main thread only.
class PresenceProbes {
 public:
  virtual ~PresenceProbes() = default;

  // The port follows the desktop (input, audio, lock, windows) while at least one such handle
  // exists, and answers the queries below from what it saw; without one they answer "no".
  virtual std::unique_ptr<PresenceSubscription> startWatching() = 0;

  // Seconds since the most recent input of that kind, from any application of the session;
  // nothing while no input of that kind has been seen since watching began (or the session
  // cannot tell that kind apart).
  virtual std::optional<double> secondsSinceLastInput(InputKind kind) = 0;
  // Seconds since the most recent input of any kind as the desktop counts it (its screen
  // saver's or compositor's idle time); nothing when the desktop does not say.
  virtual std::optional<double> secondsSinceAnyInput() = 0;
  // The session's screen is locked.
  virtual bool isScreenLocked() = 0;
  // Some audio capture device (not a monitor of an output) is running, for any process.
  virtual bool isAnyInputDeviceRunning() = 0;
  // The default audio output device is running, for any process.
  virtual bool isDefaultOutputDeviceRunning() = 0;
  virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
  // Identifiers of the applications that have windows, in the desktop's order (repeats
  // possible); applications without one are left out.
  virtual std::vector<std::string> runningApplicationIdentifiers() = 0;

  // Whether key presses of other applications can be observed one by one, so that
  // addKeyDownMonitor() will deliver them.
  virtual bool isAccessibilityTrusted() = 0;
  // Calls `onKeyDown` on the main thread for every key press (auto-repeats included) aimed at
  // another application. Nothing when the desktop refuses.
  virtual std::unique_ptr<PresenceSubscription> addKeyDownMonitor(
      std::function<void()> onKeyDown) = 0;
  // Calls `onSleep` when the displays go to sleep (blank), and at once when they sleep already,
  // and `onWake` when they wake.
  virtual std::unique_ptr<PresenceSubscription> observeDisplaySleepWake(
      std::function<void()> onSleep, std::function<void()> onWake) = 0;
};

}  // namespace tilewick
