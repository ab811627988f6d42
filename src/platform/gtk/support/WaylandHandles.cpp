/*
 * Out-of-line wrappers that forward each core Wayland proxy type to its protocol's destroy
 * function.
 */
#include "platform/gtk/support/WaylandHandles.h"

namespace tilewick {

void destroyProxy(wl_registry* proxy) { wl_registry_destroy(proxy); }
void destroyProxy(wl_callback* proxy) { wl_callback_destroy(proxy); }
void destroyProxy(wl_seat* proxy) { wl_seat_destroy(proxy); }
void destroyProxy(wl_output* proxy) { wl_output_destroy(proxy); }

}  // namespace tilewick
