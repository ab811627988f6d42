#pragma once

// Include after Google Test: Xlib defines None as a macro, which Google Test uses as a name.
#include "platform/gtk/support/X11Handles.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tilewick {

inline void spinMainLoop(int milliseconds) {
  gint64 until = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* previous = std::getenv(name)) previous_ = previous;
    setenv(name, value, 1);
  }
  ~ScopedEnvironmentVariable() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// Whether an EWMH window manager runs on the display (the port tests' session starts one).
inline bool hasWindowManager(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                  XA_WINDOW, &type, &format, &count, &remaining, &data);
  XMemoryPtr<unsigned char> owned(data);
  return status == Success && type == XA_WINDOW && count == 1;
}

// A mapped top-level window of the test's own connection, with the given class (none when
// null) and, when asked, the _NET_WM_PID of this process.
inline Window mapTestWindow(Display* display, const char* windowClass, bool ownPid = false) {
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 120, 80, 0, 0, 0);
  if (windowClass) {
    std::string name = windowClass;
    std::string className = windowClass;
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(display, window, &hint);
  }
  if (ownPid) {
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  }
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

// Asks the window manager to activate the window, as a pager would.
inline void activateWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
}

}  // namespace tilewick
