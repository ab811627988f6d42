#pragma once

#include "platform/gtk/support/GObjectHandles.h"

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tilewick {

struct PaGlibMainloopDeleter {
  void operator()(pa_glib_mainloop* loop) const { pa_glib_mainloop_free(loop); }
};
using PaGlibMainloopPtr = std::unique_ptr<pa_glib_mainloop, PaGlibMainloopDeleter>;

// Disconnects before dropping the reference, so that no callback of a pending operation
// runs afterwards.
struct PaContextDeleter {
  void operator()(pa_context* context) const {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};
using PaContextPtr = std::unique_ptr<pa_context, PaContextDeleter>;

// Mirrors the sound server's sources and sinks (PulseAudio, or PipeWire's PulseAudio service)
// from its change notifications, so that the two questions are answered from memory. While no
// server is reachable both answers are no, and a connection is tried again every few seconds.
class PulseAudioProbe {
 public:
  PulseAudioProbe();
  ~PulseAudioProbe();
  PulseAudioProbe(const PulseAudioProbe&) = delete;
  PulseAudioProbe& operator=(const PulseAudioProbe&) = delete;

  // Some capture source that is not the monitor of an output is running.
  bool anyCaptureRunning() const { return anyCaptureRunning_; }
  // The default sink is running.
  bool defaultSinkRunning() const { return defaultSinkRunning_; }

  static constexpr unsigned kReconnectSeconds = 5;

 private:
  struct Sink {
    std::string name;
    bool running = false;
  };

  void connect();
  void scheduleReconnect();
  void clear();
  void update();
  void requestEverything();

  static void handleState(pa_context* context, void* self);
  static void handleSubscription(pa_context* context, pa_subscription_event_type_t type,
                                 uint32_t index, void* self);
  static void handleServerInfo(pa_context* context, const pa_server_info* info, void* self);
  static void handleSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);
  static void handleSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);
  static gboolean handleReconnect(gpointer self);

  PaGlibMainloopPtr mainloop_;
  PaContextPtr context_;
  SourceHandle reconnect_;
  // Per source index: running and not a monitor.
  std::map<uint32_t, bool> captureRunning_;
  std::map<uint32_t, Sink> sinks_;
  std::string defaultSink_;
  bool anyCaptureRunning_ = false;
  bool defaultSinkRunning_ = false;
};

}  // namespace tilewick
