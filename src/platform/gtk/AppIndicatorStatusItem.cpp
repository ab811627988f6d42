#include "platform/gtk/AppIndicatorStatusItem.h"

#include "platform/gtk/GtkMenuBarPort.h"

#ifdef TILEWICK_HAVE_APPINDICATOR
#include <libayatana-appindicator/app-indicator.h>
#endif

namespace tilewick {
namespace {

#ifdef TILEWICK_HAVE_APPINDICATOR
AppIndicator* asIndicator(const GObjectRef<GObject>& object) {
  return APP_INDICATOR(object.get());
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
#ifdef TILEWICK_HAVE_APPINDICATOR
  if (indicator_) app_indicator_set_status(asIndicator(indicator_), APP_INDICATOR_STATUS_PASSIVE);
#endif
  indicator_ = {};
  if (menu_) gtk_widget_destroy(menu_.get());
}

bool AppIndicatorStatusItem::setIcon(const std::string& iconName) {
#ifdef TILEWICK_HAVE_APPINDICATOR
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme || !gtk_icon_theme_has_icon(theme, iconName.c_str())) return false;
  app_indicator_set_icon_full(asIndicator(indicator_), iconName.c_str(), "Tilewick");
  return true;
#else
  (void)iconName;
  return false;
#endif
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
