/*
 * Tracks which windows the window manager lists and which one is active by reading root window
 * properties each time the owner passes in a PropertyNotify for them. startFollowing must run
 * first: it selects the root's property changes and fills both caches. After that, handleEvent
 * refreshes the active window or the client list as their properties change, and also when the
 * active window's class properties change. Identifiers come from WM_CLASS, else the GTK
 * application id, and are cached per client window, so each list change only queries new windows.
 */
#include "platform/gtk/presence/X11WindowList.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace tilewick {
namespace {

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

// Reads up to maxLongs 32-bit units from the start without deleting the property. The result is
// empty when the call fails, the property is missing, or its type is not the one requested.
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

}  // namespace

X11WindowList::X11WindowList(Display* display, Window root) : display_(display), root_(root) {
  const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_PID",
                         "_GTK_APPLICATION_ID", "UTF8_STRING"};
  Atom atoms[5];
  // All five names are interned in one request, and the atoms come back in the order of names,
  // which the assignments below rely on.
  XInternAtoms(display_, const_cast<char**>(names), 5, False, atoms);
  activeWindowAtom_ = atoms[0];
  clientListAtom_ = atoms[1];
  wmPidAtom_ = atoms[2];
  gtkApplicationIdAtom_ = atoms[3];
  utf8StringAtom_ = atoms[4];
}

void X11WindowList::startFollowing() {
  XSelectInput(display_, root_, PropertyChangeMask);
  refreshActiveWindow();
  refreshClientList();
}

void X11WindowList::handleEvent(const XEvent& event) {
  if (event.type != PropertyNotify) return;
  if (event.xproperty.window == root_) {
    if (event.xproperty.atom == activeWindowAtom_) refreshActiveWindow();
    if (event.xproperty.atom == clientListAtom_) refreshClientList();
  } else if (event.xproperty.window == activeWindow_) {
    // A window may take its class only after it was mapped and focused.
    if (event.xproperty.atom == XA_WM_CLASS || event.xproperty.atom == gtkApplicationIdAtom_) {
      refreshActiveWindow();
    }
  }
}

// Gives one entry per listed window whose identifier is known, in client list order. Two windows
// of one application give it twice, and windows with no class yet are skipped.
std::vector<std::string> X11WindowList::runningIdentifiers() const {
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

std::optional<unsigned long> X11WindowList::cardinalProperty(Window window, Atom property) {
  auto value = readProperty(display_, window, property, XA_CARDINAL, 1);
  if (!value || value->format != 32 || value->count < 1) return std::nullopt;
  // Xlib returns format 32 data as an array of long, so the first value is read as unsigned long
  // whatever the platform's long size.
  return reinterpret_cast<const unsigned long*>(value->data.get())[0];
}

std::string X11WindowList::identifierOf(Window window) {
  XClassHint hint{nullptr, nullptr};
  std::string identifier;
  if (XGetClassHint(display_, window, &hint)) {
    XMemoryPtr<char> name(hint.res_name);
    XMemoryPtr<char> windowClass(hint.res_class);
    // The class half of WM_CLASS is used, not the instance name. An empty class falls through to
    // the GTK application id.
    if (windowClass && *windowClass) identifier = latin1ToUtf8(windowClass.get());
  }
  if (identifier.empty()) {
    if (auto id = readProperty(display_, window, gtkApplicationIdAtom_, utf8StringAtom_, 256)) {
      if (id->format == 8) {
        identifier.assign(reinterpret_cast<const char*>(id->data.get()), id->count);
      }
    }
  }
  return identifier;
}

void X11WindowList::followActiveWindow(Window window) {
  if (window == activeWindow_) return;
  // The root is never deselected here, because its property selection from startFollowing must
  // outlive any change of active window.
  if (activeWindow_ != None && activeWindow_ != root_) {
    XSelectInput(display_, activeWindow_, NoEventMask);
  }
  activeWindow_ = window;
  if (activeWindow_ != None && activeWindow_ != root_) {
    XSelectInput(display_, activeWindow_, PropertyChangeMask);
  }
}

void X11WindowList::refreshActiveWindow() {
  // Cleared first so that a missing or unreadable active window leaves no stale frontmost
  // application behind.
  frontmost_.reset();
  frontmostIsOwn_ = false;
  Window window = None;
  auto active = readProperty(display_, root_, activeWindowAtom_, XA_WINDOW, 1);
  if (active && active->format == 32 && active->count >= 1) {
    window = reinterpret_cast<const unsigned long*>(active->data.get())[0];
  }
  followActiveWindow(window);
  if (window == None) return;
  FrontmostApplication app;
  app.identifier = identifierOf(window);
  auto client = clientIdentifiers_.find(window);
  // Keeps the client cache in step with a class that arrived after the window was listed, so
  // runningIdentifiers sees it.
  if (client != clientIdentifiers_.end()) client->second = app.identifier;
  app.name = names_.nameFor(app.identifier).value_or(app.identifier);
  frontmost_ = std::move(app);
  auto pid = cardinalProperty(window, wmPidAtom_);
  // The window counts as this process's own when _NET_WM_PID equals the process id; a window
  // without the property counts as another's.
  frontmostIsOwn_ = pid && *pid == static_cast<unsigned long>(getpid());
}

void X11WindowList::refreshClientList() {
  std::vector<Window> clients;
  if (auto list = readProperty(display_, root_, clientListAtom_, XA_WINDOW, 4096)) {
    if (list->format == 32) {
      const auto* windows = reinterpret_cast<const unsigned long*>(list->data.get());
      clients.assign(windows, windows + list->count);
    }
  }
  std::map<Window, std::string> identifiers;
  for (Window window : clients) {
    auto known = clientIdentifiers_.find(window);
    // Known windows keep their cached identifier without a server round trip, and only new windows
    // are queried. Windows gone from the list drop out because the map is rebuilt.
    identifiers[window] =
        known != clientIdentifiers_.end() ? known->second : identifierOf(window);
  }
  clients_ = std::move(clients);
  clientIdentifiers_ = std::move(identifiers);
}

}  // namespace tilewick
