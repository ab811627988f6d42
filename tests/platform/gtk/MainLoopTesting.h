#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <glib.h>

namespace tilewick {

// Runs the main loop until done() holds or the time is up; answers done().
template <typename Done>
bool runUntil(Done done, int timeoutMs = 15000) {
  const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
  // Wakes the loop regularly so the deadline is noticed even when nothing else happens.
  SourceHandle ticker(
      g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr));
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

}  // namespace tilewick
