/*
 * Keeps an in-memory copy of the sound server's capture sources, sinks and default sink name, and
 * derives the two flags from it. connect() makes a context on the GLib main loop. Once the context
 * is ready, requestEverything() subscribes to change events and asks for the full lists. Every
 * reply and every removal edits the maps and calls update(). A failed or ended context empties the
 * maps and arms one retry timer that runs connect() again.
 */
#include "platform/gtk/presence/PulseAudioProbe.h"

#include <pulse/operation.h>

#include <algorithm>

namespace tilewick {
namespace {

// The answers arrive through the callbacks; the operation handles themselves are not needed.
void release(pa_operation* operation) {
  if (operation) pa_operation_unref(operation);
}

}  // namespace

// A null mainloop_ makes connect() return at once, so both answers then stay no and no retry is
// ever armed.
PulseAudioProbe::PulseAudioProbe() : mainloop_(pa_glib_mainloop_new(nullptr)) { connect(); }

PulseAudioProbe::~PulseAudioProbe() {
  // Dropping the timer and then the context ends both routes by which a callback could still reach
  // this object; the context's deleter clears its callbacks and disconnects.
  reconnect_.reset();
  context_.reset();
}

void PulseAudioProbe::connect() {
  // Clearing first means each attempt starts from empty maps, and resetting runs the deleter on
  // the old context before a new one is made.
  clear();
  context_.reset();
  if (!mainloop_) return;
  context_.reset(pa_context_new(pa_glib_mainloop_get_api(mainloop_.get()), "Tilewick"));
  if (!context_) return;
  pa_context_set_state_callback(context_.get(), handleState, this);
  // A null server means the default one; NOAUTOSPAWN keeps this from starting a server when none
  // is running.
  if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    scheduleReconnect();
  }
}

void PulseAudioProbe::scheduleReconnect() {
  if (reconnect_) return;
  reconnect_ = SourceHandle(g_timeout_add_seconds(kReconnectSeconds, handleReconnect, this));
}

gboolean PulseAudioProbe::handleReconnect(gpointer self) {
  auto* probe = static_cast<PulseAudioProbe*>(self);
  // reconnect_ is emptied before connect(), because scheduleReconnect() skips while it is set and
  // a failing connect must be able to arm a new timer.
  probe->reconnect_.forget();
  probe->connect();
  return G_SOURCE_REMOVE;
}

void PulseAudioProbe::clear() {
  captureRunning_.clear();
  sinks_.clear();
  defaultSink_.clear();
  update();
}

void PulseAudioProbe::update() {
  // Example: with sinks {3: "a", running} and default "b" the sink flag is false until the server
  // names "a" as default.
  anyCaptureRunning_ = std::any_of(captureRunning_.begin(), captureRunning_.end(),
                                   [](const auto& entry) { return entry.second; });
  defaultSinkRunning_ = std::any_of(sinks_.begin(), sinks_.end(), [&](const auto& entry) {
    return entry.second.running && entry.second.name == defaultSink_;
  });
}

void PulseAudioProbe::handleState(pa_context* context, void* self) {
  auto* probe = static_cast<PulseAudioProbe*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      probe->requestEverything();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      // The context is replaced from the timer, never inside its own callback.
      probe->clear();
      probe->scheduleReconnect();
      break;
    default:
      break;
  }
}

void PulseAudioProbe::requestEverything() {
  pa_context* context = context_.get();
  pa_context_set_subscribe_callback(context, handleSubscription, this);
  release(pa_context_subscribe(
      context,
      static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK |
                                          PA_SUBSCRIPTION_MASK_SERVER),
      nullptr, nullptr));
  release(pa_context_get_server_info(context, handleServerInfo, this));
  release(pa_context_get_source_info_list(context, handleSourceInfo, this));
  release(pa_context_get_sink_info_list(context, handleSinkInfo, this));
}

void PulseAudioProbe::handleSubscription(pa_context* context, pa_subscription_event_type_t type,
                                         uint32_t index, void* self) {
  auto* probe = static_cast<PulseAudioProbe*>(self);
  // The event packs the facility and the kind (new, change, remove) into separate bit fields.
  const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
  switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SOURCE:
      if (removed) {
        probe->captureRunning_.erase(index);
        probe->update();
      } else {
        // New and changed sources are fetched again by index, and the reply goes through the same
        // handler as the initial list.
        release(pa_context_get_source_info_by_index(context, index, handleSourceInfo, self));
      }
      break;
    case PA_SUBSCRIPTION_EVENT_SINK:
      if (removed) {
        probe->sinks_.erase(index);
        probe->update();
      } else {
        release(pa_context_get_sink_info_by_index(context, index, handleSinkInfo, self));
      }
      break;
    case PA_SUBSCRIPTION_EVENT_SERVER:
      // A server change may name another default sink, so only the server info is fetched again.
      release(pa_context_get_server_info(context, handleServerInfo, self));
      break;
    default:
      break;
  }
}

void PulseAudioProbe::handleServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* probe = static_cast<PulseAudioProbe*>(self);
  probe->defaultSink_ = info && info->default_sink_name ? info->default_sink_name : "";
  probe->update();
}

void PulseAudioProbe::handleSourceInfo(pa_context*, const pa_source_info* info, int eol,
                                       void* self) {
  // A list reply ends with a call whose eol is nonzero and whose info is null; only real entries
  // are stored.
  if (eol != 0 || !info) return;
  auto* probe = static_cast<PulseAudioProbe*>(self);
  // A sink's monitor is stored as false even while it runs, so playback alone never counts as
  // capture.
  probe->captureRunning_[info->index] =
      info->monitor_of_sink == PA_INVALID_INDEX && info->state == PA_SOURCE_RUNNING;
  probe->update();
}

void PulseAudioProbe::handleSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  if (eol != 0 || !info) return;
  auto* probe = static_cast<PulseAudioProbe*>(self);
  probe->sinks_[info->index] = Sink{info->name ? info->name : "", info->state == PA_SINK_RUNNING};
  probe->update();
}

}  // namespace tilewick
