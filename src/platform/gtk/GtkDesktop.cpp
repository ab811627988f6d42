#include "platform/gtk/GtkDesktop.h"

#include "platform/gtk/GObjectHandles.h"

#include <gio/gio.h>

namespace tilewick {

void GtkDesktop::openInDefaultHandler(const std::string& url) {
  GError* rawError = nullptr;
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, &rawError);
  GErrorPtr error(rawError);
}

}  // namespace tilewick
