#include "platform/gtk/system/WaylandOutputReader.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace tilewick {

void destroyProxy(zxdg_output_manager_v1* proxy) { zxdg_output_manager_v1_destroy(proxy); }
void destroyProxy(zxdg_output_v1* proxy) { zxdg_output_v1_destroy(proxy); }

namespace {

// Version 2 brings the buffer scale; the first version of xdg-output has the logical size.
constexpr uint32_t kOutputVersion = 2;
constexpr uint32_t kOutputManagerVersion = 1;

OutputPixels& pixelsOf(void* data) { return *static_cast<OutputPixels*>(data); }

bool turnsAQuarter(int32_t transform) {
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90:
    case WL_OUTPUT_TRANSFORM_270:
    case WL_OUTPUT_TRANSFORM_FLIPPED_90:
    case WL_OUTPUT_TRANSFORM_FLIPPED_270:
      return true;
    default:
      return false;
  }
}

}  // namespace

const wl_registry_listener WaylandOutputReader::registryListener = {
    [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
      static_cast<WaylandOutputReader*>(data)->bindGlobal(name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

const wl_output_listener WaylandOutputReader::outputListener = {
    // geometry
    [](void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
       const char*, int32_t transform) { pixelsOf(data).quarterTurned = turnsAQuarter(transform); },
    // mode: only the current one counts
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
      if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
      pixelsOf(data).modeWidth = width;
      pixelsOf(data).modeHeight = height;
    },
    // done
    [](void*, wl_output*) {},
    // scale
    [](void* data, wl_output*, int32_t factor) { pixelsOf(data).scale = factor; },
    // name, description (versions the reader does not ask for)
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener WaylandOutputReader::logicalListener = {
    // logical_position
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
      pixelsOf(data).logicalX = x;
      pixelsOf(data).logicalY = y;
    },
    // logical_size
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
      pixelsOf(data).logicalWidth = width;
      pixelsOf(data).logicalHeight = height;
    },
    // done, name, description
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};

std::vector<OutputPixels> WaylandOutputReader::read() {
  // A socket handed over in WAYLAND_SOCKET belongs to the toolkit; it cannot be shared.
  const char* name = g_getenv("WAYLAND_DISPLAY");
  if (!name || !*name || g_getenv("WAYLAND_SOCKET")) return {};
  WaylandDisplayPtr display(wl_display_connect(name));
  if (!display) return {};
  WaylandOutputReader reader(std::move(display));
  if (!reader.readAll()) return {};
  return reader.pixels();
}

WaylandOutputReader::WaylandOutputReader(WaylandDisplayPtr display)
    : display_(std::move(display)) {}

// The proxies go before the connection they belong to (members are destroyed in reverse).
WaylandOutputReader::~WaylandOutputReader() { outputs_.clear(); }

// The first round trip announces the globals; the second brings every event of the outputs
// bound in the first and of their logical descriptions.
bool WaylandOutputReader::readAll() {
  registry_.reset(wl_display_get_registry(display_.get()));
  wl_registry_add_listener(registry_.get(), &registryListener, this);
  if (wl_display_roundtrip(display_.get()) < 0) return false;
  if (outputManager_) {
    for (auto& output : outputs_) {
      output->logical.reset(
          zxdg_output_manager_v1_get_xdg_output(outputManager_.get(), output->output.get()));
      zxdg_output_v1_add_listener(output->logical.get(), &logicalListener, &output->pixels);
    }
  }
  return wl_display_roundtrip(display_.get()) >= 0;
}

void WaylandOutputReader::bindGlobal(uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto output = std::make_unique<Output>();
    output->output.reset(static_cast<wl_output*>(wl_registry_bind(
        registry_.get(), name, &wl_output_interface, std::min(version, kOutputVersion))));
    wl_output_add_listener(output->output.get(), &outputListener, &output->pixels);
    outputs_.push_back(std::move(output));
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    outputManager_.reset(static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry_.get(), name, &zxdg_output_manager_v1_interface,
                         std::min(version, kOutputManagerVersion))));
  }
}

std::vector<OutputPixels> WaylandOutputReader::pixels() const {
  std::vector<OutputPixels> pixels;
  for (const auto& output : outputs_) pixels.push_back(output->pixels);
  return pixels;
}

}  // namespace tilewick
