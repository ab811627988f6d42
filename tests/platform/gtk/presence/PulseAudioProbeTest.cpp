#include "platform/gtk/presence/PulseAudioProbe.h"

#include <gtest/gtest.h>

#include "platform/gtk/presence/PresenceTesting.h"

namespace tilewick {
namespace {

// A desktop without a sound server answers "no" instead of failing.
TEST(PulseAudioProbeTest, MissingServerAnswersNo) {
  {
    ScopedEnvironmentVariable server("PULSE_SERVER", "unix:/nonexistent/tilewick/native");
    PulseAudioProbe audio;
    spinMainLoop(300);
    EXPECT_FALSE(audio.anyCaptureRunning());
    EXPECT_FALSE(audio.defaultSinkRunning());
  }
  spinMainLoop(100);  // cancelled calls finish without touching the probe
}

}  // namespace
}  // namespace tilewick
