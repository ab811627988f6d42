/*
 * Guesses whether OpenGL will run in hardware or in software by reading only the environment and
 * sysfs. openGLDriver gathers the facts: two Mesa variables, the driver behind each render node
 * and whether /dev/nvidiactl exists. classify decides from those facts alone, so tests can feed it
 * any combination.
 */
#include "platform/gtk/system/GtkGraphicsStack.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <glib.h>

#include <cstdlib>
#include <set>

namespace tilewick {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives nothing, while one set to "" gives an empty string; isSet treats both
  // as off.
  if (!value) return std::nullopt;
  return std::string(value);
}

// Kernel drivers with a render node but no hardware behind it: Mesa draws with llvmpipe there.
bool isVirtualRenderDriver(const std::string& driver) {
  static const std::set<std::string> virtualDrivers{"vgem", "vkms"};
  return virtualDrivers.contains(driver);
}

// The kernel driver of each render node (/dev/dri/renderD128 -> i915, amdgpu, ...).
std::vector<std::string> renderNodeDrivers() {
  std::vector<std::string> drivers;
  GDirPtr directory(g_dir_open("/sys/class/drm", 0, nullptr));
  // Without /sys/class/drm no drivers are found, and classify answers Software unless
  // /dev/nvidiactl exists.
  if (!directory) return drivers;
  while (const gchar* name = g_dir_read_name(directory.get())) {
    if (!g_str_has_prefix(name, "renderD")) continue;
    GCharPtr link(g_build_filename("/sys/class/drm", name, "device", "driver", nullptr));
    // device/driver is a link whose last component is the driver name, e.g.
    // ../../../bus/pci/drivers/i915 gives i915.
    GCharPtr target(g_file_read_link(link.get(), nullptr));
    if (!target) continue;
    GCharPtr driver(g_path_get_basename(target.get()));
    drivers.emplace_back(driver.get());
  }
  return drivers;
}

bool isSet(const std::optional<std::string>& value) {
  // So "1", "true" or "yes" force software, while "0", "false" and "" do not.
  return value && !value->empty() && *value != "0" && *value != "false";
}

}  // namespace

GraphicsDriver GtkGraphicsStack::classify(const std::optional<std::string>& alwaysSoftware,
                                          const std::optional<std::string>& galliumDriver,
                                          const std::vector<std::string>& renderNodeDrivers,
                                          bool nvidiaDriver) {
  // Order matters: an explicit request for software wins over every hardware clue, the NVIDIA
  // device included.
  if (isSet(alwaysSoftware)) return GraphicsDriver::Software;
  if (galliumDriver && (*galliumDriver == "llvmpipe" || *galliumDriver == "softpipe" ||
                        *galliumDriver == "swr")) {
    return GraphicsDriver::Software;
  }
  // /dev/nvidiactl counts as hardware even when no render node is listed.
  if (nvidiaDriver) return GraphicsDriver::Hardware;
  for (const std::string& driver : renderNodeDrivers) {
    // One real driver is enough: for {vkms, i915} the loop skips vkms and answers Hardware at
    // i915, while an empty or all-virtual list falls through to Software.
    if (!isVirtualRenderDriver(driver)) return GraphicsDriver::Hardware;
  }
  return GraphicsDriver::Software;
}

GraphicsDriver GtkGraphicsStack::openGLDriver() {
  return classify(environment("LIBGL_ALWAYS_SOFTWARE"), environment("GALLIUM_DRIVER"),
                  renderNodeDrivers(), g_file_test("/dev/nvidiactl", G_FILE_TEST_EXISTS));
}

}  // namespace tilewick
