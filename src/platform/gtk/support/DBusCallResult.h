#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <gio/gio.h>

namespace tilewick {

// Finishes an asynchronous call on a bus connection. Nothing when it failed or was cancelled;
// a cancelled call belongs to an object that is already gone, so the caller must not touch its
// user data then.
inline GVariantPtr finishBusCall(GObject* source, GAsyncResult* result, bool& cancelled) {
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  GErrorPtr error(raw);
  cancelled = error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
  return reply;
}

// Finishes g_bus_get(), with the same meaning of `cancelled`.
inline GObjectRef<GDBusConnection> finishBus(GAsyncResult* result, bool& cancelled) {
  GError* raw = nullptr;
  auto bus = GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, &raw));
  GErrorPtr error(raw);
  cancelled = error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
  return bus;
}

}  // namespace tilewick
