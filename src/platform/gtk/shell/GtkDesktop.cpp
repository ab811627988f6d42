/*
 * Gives the client the desktop's services through GIO and GTK: opening a link in its default
 * handler, naming the application that handles a link scheme, putting text on the clipboard,
 * launching an installed application by its desktop entry id, and reading the language list and
 * the environment. The methods keep no state of their own and can be called in any order. The
 * clipboard text is copied to the heap and owned by GTK's clipboard until GTK hands it back to be
 * freed.
 */
#include "platform/gtk/shell/GtkDesktop.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <string_view>

namespace tilewick {

void GtkDesktop::openInDefaultHandler(const std::string& url) {
  GError* rawError = nullptr;
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, &rawError);
  // The error is taken only so it is freed; the method reports nothing either way.
  GErrorPtr error(rawError);
}

std::optional<LinkSchemeHandler> GtkDesktop::linkSchemeHandler(const std::string& scheme) const {
  auto application =
      GObjectRef<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
  if (!application) return std::nullopt;
  LinkSchemeHandler handler;
  const char* id = g_app_info_get_id(application.get());
  // A null id becomes an empty string, and a missing display name falls back to that id.
  handler.id = id ? id : "";
  const char* name = g_app_info_get_display_name(application.get());
  handler.displayName = name ? name : handler.id;
  // The supported types are a null-terminated list, which may itself be null.
  for (const char* const* type = g_app_info_get_supported_types(application.get()); type && *type;
       ++type) {
    handler.mediaTypes.emplace_back(*type);
  }
  return handler;
}

namespace {

// GTK's own text offer stops at the first NUL; the UTF-8 targets here carry the text whole.
void provideClipboardText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  // The std::string allocated in copyTextToClipboard, alive until releaseClipboardText frees it.
  const auto& text = *static_cast<const std::string*>(data);
  GdkAtom target = gtk_selection_data_get_target(selection);
  GCharPtr name(gdk_atom_name(target));
  const std::string_view targetName = name ? name.get() : "";
  if (targetName == "UTF8_STRING" || targetName == "text/plain;charset=utf-8") {
    gtk_selection_data_set(selection, target, 8, reinterpret_cast<const guchar*>(text.data()),
                           static_cast<gint>(text.size()));
    return;
  }
  // Other text targets go through GTK's own conversion.
  gtk_selection_data_set_text(selection, text.data(), static_cast<gint>(text.size()));
}

void releaseClipboardText(GtkClipboard*, gpointer data) { delete static_cast<std::string*>(data); }

}  // namespace

void GtkDesktop::copyTextToClipboard(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return;
  // Every text target GTK knows, all with info 0; the table below copies them, so the list can go
  // at scope end.
  std::unique_ptr<GtkTargetList, decltype(&gtk_target_list_unref)> targets(
      gtk_target_list_new(nullptr, 0), gtk_target_list_unref);
  gtk_target_list_add_text_targets(targets.get(), 0);
  gint count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(targets.get(), &count);
  auto* owned = new std::string(text);
  // On success the clipboard owns the copy and frees it through releaseClipboardText when it
  // changes owner; on failure no callback runs, so it is deleted here.
  if (!gtk_clipboard_set_with_data(clipboard, table, static_cast<guint>(count),
                                   provideClipboardText, releaseClipboardText, owned)) {
    delete owned;
  }
  // The clipboard keeps its own copy of the targets.
  gtk_target_table_free(table, count);
  // Hand the text to a clipboard manager where one runs, so it outlives the client.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

bool GtkDesktop::launchApplication(const std::string& desktopEntryId) {
  auto application = GObjectRef<GDesktopAppInfo>::adopt(
      g_desktop_app_info_new(desktopEntryId.c_str()));
  if (!application) return false;
  GdkDisplay* display = gdk_display_get_default();
  GObjectRef<GdkAppLaunchContext> context;
  // Without a default display the application is launched with no launch context.
  if (display) context = GObjectRef<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display));
  GError* rawError = nullptr;
  gboolean launched = g_app_info_launch(G_APP_INFO(application.get()), nullptr,
                                        context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr,
                                        &rawError);
  GErrorPtr error(rawError);
  // True only if GIO started the application; any error is freed unread.
  return launched;
}

std::vector<std::string> GtkDesktop::preferredLanguages() const {
  std::vector<std::string> languages;
  // GLib builds the list from the environment's locale settings, most preferred first, ending with
  // "C".
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
    languages.emplace_back(*name);
  }
  return languages;
}

std::optional<std::string> GtkDesktop::environmentVariable(const std::string& name) const {
  const gchar* value = g_getenv(name.c_str());
  // An unset variable gives nullopt; one set to nothing gives an empty string.
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace tilewick
