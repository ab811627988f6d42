#include "platform/gtk/shell/AppIndicatorStatusItem.h"

#include "platform/gtk/shell/ApplicationIcon.h"
#include "platform/gtk/shell/GtkMenuBarPort.h"

#ifdef TILEWICK_HAVE_APPINDICATOR
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>
#endif

namespace tilewick {
namespace {

#ifdef TILEWICK_HAVE_APPINDICATOR
AppIndicator* asIndicator(const GObjectRef<GObject>& object) {
  return APP_INDICATOR(object.get());
}

// Where no panel hosts items the library draws a tray icon of its own, an X11 (XEmbed) one:
// GTK has none for a native Wayland window and complains each time it is asked to draw it.
void drawNoOwnTrayIconOutsideX11() {
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
  auto* indicatorClass = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
  indicatorClass->fallback = nullptr;
  indicatorClass->unfallback = nullptr;
  g_type_class_unref(indicatorClass);
}
#endif

using ActionBox = CallbackBox<void()>;

void destroyActionBox(gpointer data, GClosure*) { ActionBox::destroy(data); }

void handleItemActivate(GtkMenuItem*, gpointer data) {
  // A copy: the action may rebuild the menu that owns this box.
  auto function = ActionBox::from(data).function;
  if (function) function();
}

}  // namespace

AppIndicatorStatusItem::AppIndicatorStatusItem(const std::string& id) {
#ifdef TILEWICK_HAVE_APPINDICATOR
  drawNoOwnTrayIconOutsideX11();
  // Made from its properties as app_indicator_new() does: from 0.5.94 on (Debian 13) that
  // constructor is deprecated and warns on every start, while the object is the same.
  indicator_ = GObjectRef<GObject>::adopt(G_OBJECT(g_object_new(
      APP_INDICATOR_TYPE, "id", id.c_str(), "category", "ApplicationStatus", "icon-name", "",
      nullptr)));
  app_indicator_set_status(asIndicator(indicator_), APP_INDICATOR_STATUS_ACTIVE);
#else
  (void)id;
#endif
}

AppIndicatorStatusItem::~AppIndicatorStatusItem() {
  connections_.clear();
#ifdef TILEWICK_HAVE_APPINDICATOR
  if (indicator_) app_indicator_set_status(asIndicator(indicator_), APP_INDICATOR_STATUS_PASSIVE);
#endif
  indicator_ = {};
  if (menu_) gtk_widget_destroy(menu_.get());
}

bool AppIndicatorStatusItem::setIcon(const std::string& iconName) {
#ifdef TILEWICK_HAVE_APPINDICATOR
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme) return false;
  if (!gtk_icon_theme_has_icon(theme, iconName.c_str())) {
    // Not installed: the panel looks the icon up in the build tree's own theme folder. Panels
    // draw nothing for an icon name they cannot find, and some no text label either.
    std::optional<std::string> folder = buildTreeIconThemeFolder(iconName);
    if (!folder) return false;
    // The library's own tray icon, used where no panel hosts items, looks in this process's
    // theme.
    gtk_icon_theme_append_search_path(theme, folder->c_str());
    iconThemeFolder_ = *folder;
    connections_.push_back(connectSignal(indicator_.get(), APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                                         handleConnectionChanged, this));
    showIconThemeFolder(isConnected());
  }
  app_indicator_set_icon_full(asIndicator(indicator_), iconName.c_str(), "Tilewick");
  return true;
#else
  (void)iconName;
  return false;
#endif
}

// The library walks past the end of the theme path list when it draws its own tray icon with
// a theme folder set (no panel hosts items): the folder is handed over only while a panel is
// connected, and taken back before the library falls back to its own icon.
void AppIndicatorStatusItem::showIconThemeFolder(bool connected) {
#ifdef TILEWICK_HAVE_APPINDICATOR
  app_indicator_set_icon_theme_path(asIndicator(indicator_),
                                    connected ? iconThemeFolder_.c_str() : nullptr);
#else
  (void)connected;
#endif
}

bool AppIndicatorStatusItem::isConnected() const {
  gboolean connected = FALSE;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(indicator_.get()), "connected")) {
    g_object_get(indicator_.get(), "connected", &connected, nullptr);
  }
  return connected;
}

void AppIndicatorStatusItem::handleConnectionChanged(GObject*, gboolean connected, gpointer self) {
  static_cast<AppIndicatorStatusItem*>(self)->showIconThemeFolder(connected);
}

void AppIndicatorStatusItem::setLabel(const std::string& text) {
#ifdef TILEWICK_HAVE_APPINDICATOR
  app_indicator_set_label(asIndicator(indicator_), text.c_str(), text.c_str());
#else
  (void)text;
#endif
}

// The StatusNotifierItem's title is what panels show as the item's tooltip.
void AppIndicatorStatusItem::setTooltip(const std::string& text) {
#ifdef TILEWICK_HAVE_APPINDICATOR
  app_indicator_set_title(asIndicator(indicator_), text.c_str());
#else
  (void)text;
#endif
}

void AppIndicatorStatusItem::setMenu(const std::vector<MenuItemDescription>& items,
                                     std::function<void(const std::string& action)> onAction) {
  if (menu_) gtk_widget_destroy(menu_.get());
  menu_ = GObjectRef<GtkWidget>::refSink(gtk_menu_new());
  shortcuts_ = GObjectRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
  for (const MenuItemDescription& item : items) {
    GtkWidget* row = nullptr;
    if (item.isSeparator) {
      row = gtk_separator_menu_item_new();
    } else {
      row = gtk_menu_item_new_with_label(item.title.c_str());
      // The shortcut is only shown (the menu exports it to the panel); the accelerator group
      // belongs to no window, so the menu bar's own accelerator stays the one that acts.
      if (!item.accelerators.empty()) {
        guint key = 0;
        GdkModifierType modifiers{};
        std::string text = GtkMenuBarPort::acceleratorText(item.accelerators.front());
        gtk_accelerator_parse(text.c_str(), &key, &modifiers);
        if (key) {
          gtk_widget_add_accelerator(row, "activate", shortcuts_.get(), key, modifiers,
                                     GTK_ACCEL_VISIBLE);
        }
      }
      std::function<void()> activate = [onAction, action = item.action] {
        if (onAction) onAction(action);
      };
      g_signal_connect_data(row, "activate", G_CALLBACK(handleItemActivate),
                            ActionBox::make(std::move(activate)),
                            destroyActionBox, GConnectFlags{});
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), row);
  }
  gtk_widget_show_all(menu_.get());
#ifdef TILEWICK_HAVE_APPINDICATOR
  app_indicator_set_menu(asIndicator(indicator_), GTK_MENU(menu_.get()));
#endif
}

}  // namespace tilewick
