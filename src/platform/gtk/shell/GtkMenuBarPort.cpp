/*
 * Builds the application's menu bar from the core's menu descriptions and keeps each action's
 * enabled state in step with the core. install turns each item into a GSimpleAction in the
 * application's action map and registers its accelerators. From the first call on, it also watches
 * the application's windows, so that window, focus and visibility changes call revalidate, which
 * asks handlers_.isActionEnabled about every action. handleActivate maps an activated GAction name
 * back to the core's action string and passes it to handlers_.onAction. The destructor removes
 * from the application every action that actions_ holds.
 */
#include "platform/gtk/shell/GtkMenuBarPort.h"

#include <cctype>

namespace tilewick {

GtkMenuBarPort::~GtkMenuBarPort() {
  windowConnections_.clear();
  connections_.clear();
  for (auto& entry : actions_) {
    // Disconnects handleActivate, which was connected with this as its data, before the action
    // leaves the application's map.
    g_signal_handlers_disconnect_by_data(entry.second.second.get(), this);
    g_action_map_remove_action(G_ACTION_MAP(application_), entry.first.c_str());
  }
}

// Other characters are dropped, not escaped: for example "file: open" becomes "fileopen".
std::string GtkMenuBarPort::actionName(const std::string& action) {
  std::string name;
  for (unsigned char c : action) {
    if (std::isalnum(c) || c == '-' || c == '.') name += static_cast<char>(c);
  }
  return name;
}

std::string GtkMenuBarPort::acceleratorText(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.control) text += "<Control>";
  if (accelerator.alt) text += "<Alt>";
  if (accelerator.super) text += "<Super>";
  if (accelerator.shift) text += "<Shift>";
  // A single character becomes its keyval name so the parser accepts it: "p" stays "p" and ","
  // becomes "comma". A character with no name is kept as it is; longer keys pass through
  // unchanged.
  if (accelerator.key.size() == 1) {
    guint keyval = gdk_unicode_to_keyval(static_cast<unsigned char>(accelerator.key[0]));
    const gchar* name = gdk_keyval_name(keyval);
    text += name ? name : accelerator.key;
  } else {
    text += accelerator.key;
  }
  return text;
}

void GtkMenuBarPort::install(const std::vector<MenuDescription>& menus, MenuBarHandlers handlers) {
  handlers_ = std::move(handlers);
  // Each call replaces the whole model. Actions from earlier calls stay in actions_ and are reused
  // by name.
  menubar_ = GObjectRef<GMenu>::adopt(g_menu_new());
  // GTK shows an action's accelerators on every row of that action. Rows that share an action
  // but not its shortcuts (a command offered once with and once without one) get an action of
  // their own each, all carrying out the same command.
  std::map<std::string, std::vector<std::string>> accelerators;
  for (const MenuDescription& menu : menus) {
    auto submenu = GObjectRef<GMenu>::adopt(g_menu_new());
    // Separators become section breaks, which GTK draws as separator lines.
    auto section = GObjectRef<GMenu>::adopt(g_menu_new());
    for (const MenuItemDescription& item : menu.items) {
      if (item.isSeparator) {
        g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
        section = GObjectRef<GMenu>::adopt(g_menu_new());
        continue;
      }
      std::vector<std::string> texts;
      for (const Accelerator& accelerator : item.accelerators) {
        texts.push_back(acceleratorText(accelerator));
      }
      const std::string base = actionName(item.action);
      std::string name = base;
      // Example: a first "copy" row with Ctrl+C claims app.copy. A later "copy" row with no
      // shortcut finds app.copy with other texts, so it tries copy-2. A third row with Ctrl+C
      // matches app.copy and shares it.
      for (int variant = 2;; ++variant) {
        auto found = accelerators.find("app." + name);
        if (found == accelerators.end() || found->second == texts) break;
        name = base + "-" + std::to_string(variant);
      }
      addAction(name, item.action);
      std::string detailed = "app." + name;
      g_menu_append(section.get(), item.title.c_str(), detailed.c_str());
      accelerators[detailed] = texts;
    }
    // Closes the last section, which has no separator after it.
    g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
    g_menu_append_submenu(menubar_.get(), menu.title.c_str(), G_MENU_MODEL(submenu.get()));
  }
  // Accelerators are set only once all rows are known, each list ending in the NULL that GTK
  // expects. A row without shortcuts sets an empty list.
  for (const auto& [detailed, texts] : accelerators) {
    std::vector<const gchar*> list;
    for (const std::string& text : texts) list.push_back(text.c_str());
    list.push_back(nullptr);
    gtk_application_set_accels_for_action(application_, detailed.c_str(), list.data());
  }
  gtk_application_set_menubar(application_, G_MENU_MODEL(menubar_.get()));

  // Window signals are connected on the first install only; later installs rebuild just the menus
  // and actions.
  if (connections_.empty()) {
    connections_.push_back(connectSignal(application_, "window-added", handleWindowAdded, this));
    connections_.push_back(
        connectSignal(application_, "window-removed", handleWindowRemoved, this));
    // Windows that existed before the first install get no window-added, so they are watched here.
    for (GList* item = gtk_application_get_windows(application_); item; item = item->next) {
      watchWindow(GTK_WINDOW(item->data));
    }
  }
  // A new GSimpleAction starts enabled; this sets its real state at once.
  revalidate();
}

void GtkMenuBarPort::addAction(const std::string& name, const std::string& action) {
  // An existing name keeps its first core action and GAction, so an install repeated with the same
  // menus adds nothing.
  if (actions_.count(name)) return;
  auto simple = GObjectRef<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
  g_signal_connect(simple.get(), "activate", G_CALLBACK(handleActivate), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(simple.get()));
  actions_.emplace(name, std::make_pair(action, simple));
}

void GtkMenuBarPort::revalidate() {
  for (auto& [name, entry] : actions_) {
    // With no isActionEnabled handler, every action is disabled.
    bool enabled = handlers_.isActionEnabled && handlers_.isActionEnabled(entry.first);
    g_simple_action_set_enabled(entry.second.get(), enabled);
  }
}

void GtkMenuBarPort::handleActivate(GSimpleAction* action, GVariant*, gpointer self) {
  auto& port = *static_cast<GtkMenuBarPort*>(self);
  auto found = port.actions_.find(g_action_get_name(G_ACTION(action)));
  if (found == port.actions_.end() || !port.handlers_.onAction) return;
  // A copy: the action may run a modal dialog, during which the menus can be rebuilt.
  std::string coreAction = found->second.first;
  auto onAction = port.handlers_.onAction;
  onAction(coreAction);
}

// What can be acted on changes when windows come and go, are shown, hidden or focused, and
// when the keyboard focus moves inside one.
void GtkMenuBarPort::watchWindow(GtkWindow* window) {
  // operator[] creates the entry for a new window; clearing it replaces any earlier connections
  // for the same window.
  std::vector<SignalConnection>& connections = windowConnections_[window];
  connections.clear();
  for (const char* signal : {"notify::is-active", "notify::visible", "set-focus"}) {
    // Connected after the default handlers, so revalidate sees the window's new active, visible or
    // focus state.
    gulong id = g_signal_connect_after(window, signal, G_CALLBACK(handleWindowChanged), this);
    connections.emplace_back(window, id);
  }
}

void GtkMenuBarPort::handleWindowAdded(GtkApplication*, GtkWindow* window, gpointer self) {
  auto& port = *static_cast<GtkMenuBarPort*>(self);
  port.watchWindow(window);
  port.revalidate();
}

void GtkMenuBarPort::handleWindowRemoved(GtkApplication*, GtkWindow* window, gpointer self) {
  auto& port = *static_cast<GtkMenuBarPort*>(self);
  // Forgets the window's connections; its removal may change what can be acted on, so all actions
  // are checked again.
  port.windowConnections_.erase(window);
  port.revalidate();
}

void GtkMenuBarPort::handleWindowChanged(GtkWindow*, gpointer, gpointer self) {
  static_cast<GtkMenuBarPort*>(self)->revalidate();
}

}  // namespace tilewick
