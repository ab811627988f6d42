#pragma once

#include "platform/PresenceProbes.h"
#include "platform/gtk/presence/DesktopEntryNames.h"
#include "platform/gtk/support/X11Handles.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {

// The window manager's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST, for the frontmost and running
// applications. It rides on a connection its owner reads (the property changes it selects come
// in among the owner's other events) and learns everything from those events; the queries only
// read memory.
class X11WindowList {
 public:
  X11WindowList(Display* display, Window root);
  X11WindowList(const X11WindowList&) = delete;
  X11WindowList& operator=(const X11WindowList&) = delete;

  // Selects the root window's property changes and reads both lists as they are now.
  void startFollowing();
  // Takes the property changes of the root and the active window; ignores every other event.
  void handleEvent(const XEvent& event);

  std::optional<FrontmostApplication> frontmost() const { return frontmost_; }
  // The active window belongs to this process.
  bool frontmostIsOwn() const { return frontmostIsOwn_; }
  std::vector<std::string> runningIdentifiers() const;

 private:
  void refreshActiveWindow();
  void followActiveWindow(Window window);
  void refreshClientList();
  std::string identifierOf(Window window);
  std::optional<unsigned long> cardinalProperty(Window window, Atom property);

  Display* display_;
  Window root_;
  Atom activeWindowAtom_;
  Atom clientListAtom_;
  Atom wmPidAtom_;
  Atom gtkApplicationIdAtom_;
  Atom utf8StringAtom_;
  Window activeWindow_ = None;
  std::optional<FrontmostApplication> frontmost_;
  bool frontmostIsOwn_ = false;
  std::vector<Window> clients_;
  std::map<Window, std::string> clientIdentifiers_;
  DesktopEntryNames names_;
};

}  // namespace tilewick
