/*
 * Carries out desktop requests through GIO and GTK: opening an address in its default handler,
 * putting text on the clipboard, launching an application by its desktop entry id, and listing the
 * session's languages.
 */
#include "platform/gtk/GtkDesktop.h"

#include "platform/gtk/GObjectHandles.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

namespace tilewick {

void GtkDesktop::openInDefaultHandler(const std::string& url) {
  GError* rawError = nullptr;
  // No launch context is passed here, unlike in launchApplication.
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, &rawError);
  // The error is only taken so that it is freed; nothing is reported to the caller.
  GErrorPtr error(rawError);
}

void GtkDesktop::copyTextToClipboard(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return;
  // The length is passed explicitly, so the text need not end at its first NUL byte.
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  // Hand the text to a clipboard manager where one runs, so it outlives the client.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

bool GtkDesktop::launchApplication(const std::string& desktopEntryId) {
  auto application = GObjectRef<GDesktopAppInfo>::adopt(
      g_desktop_app_info_new(desktopEntryId.c_str()));
  // An id that names no installed desktop entry returns false before anything is launched.
  if (!application) return false;
  GdkDisplay* display = gdk_display_get_default();
  GObjectRef<GdkAppLaunchContext> context;
  // Without a default display the launch goes ahead with no context.
  if (display) context = GObjectRef<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display));
  GError* rawError = nullptr;
  // No files are passed, so the application starts with no arguments.
  gboolean launched = g_app_info_launch(G_APP_INFO(application.get()), nullptr,
                                        context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr,
                                        &rawError);
  GErrorPtr error(rawError);
  return launched;
}

std::vector<std::string> GtkDesktop::preferredLanguages() const {
  std::vector<std::string> languages;
  // GLib returns the user's languages most preferred first, with their less specific variants, and
  // ends the list with "C".
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
    languages.emplace_back(*name);
  }
  return languages;
}

}  // namespace tilewick
