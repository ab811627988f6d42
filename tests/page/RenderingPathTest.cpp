/*
 * Tests how the rendering path is chosen. A hardware driver gives compositing and WebGL, and a
 * software OpenGL driver gives neither. A forced value from an environment variable overrides the
 * driver, but only when it is recognised as gpu or cpu after trimming and ignoring case. The
 * environment reader asks the graphics stack only when the variable does not decide, and the host
 * configures its view from the result.
 */
#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"
#include "page/RenderingPath.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tilewick {
namespace {

TEST(RenderingPathTest, SoftwareOpenGLNeitherCompositesNorOffersWebGLUnlessForced) {
  struct Case {
    GraphicsDriver driver;
    std::optional<std::string> forced;
    RenderingPath path;
  };
  // Both parts of the path always move together in these cases.
  const RenderingPath gpu{true, true};
  const RenderingPath cpu{false, false};
  // Unrecognised forced texts ("", "fast", "webgl") fall back to the driver. Surrounding blanks, a
  // newline and letter case are ignored.
  const Case cases[] = {
      {GraphicsDriver::Hardware, std::nullopt, gpu},
      {GraphicsDriver::Software, std::nullopt, cpu},
      {GraphicsDriver::Software, "gpu", gpu},
      {GraphicsDriver::Software, " GPU ", gpu},
      {GraphicsDriver::Hardware, "cpu", cpu},
      {GraphicsDriver::Hardware, " CPU\n", cpu},
      {GraphicsDriver::Software, "", cpu},
      {GraphicsDriver::Hardware, "fast", gpu},
      {GraphicsDriver::Software, "webgl", cpu},
  };
  for (const Case& c : cases) {
    const RenderingPath path = chooseRenderingPath(c.driver, c.forced);
    EXPECT_EQ(path.hardwareAcceleration, c.path.hardwareAcceleration)
        << c.forced.value_or("(unset)");
    EXPECT_EQ(path.webGL, c.path.webGL) << c.forced.value_or("(unset)");
  }
}

class RenderingEnvironmentTest : public ::testing::Test {
 protected:
  // The variable is process-wide, so it is removed after each test to keep it from reaching the
  // next one.
  void TearDown() override { unsetenv(kRenderingVariable); }
  FakeGraphicsStack graphics;
};

// Because "gpu" decides, the stack is never asked. "neither" is not recognised, so the stack is
// asked once, and its software driver gives no acceleration.
TEST_F(RenderingEnvironmentTest, TheVariableWinsWithoutAskingTheGraphicsStack) {
  graphics.driver = GraphicsDriver::Software;
  setenv(kRenderingVariable, "gpu", 1);
  EXPECT_TRUE(renderingPathFromEnvironment(graphics).hardwareAcceleration);
  EXPECT_EQ(graphics.askCount, 0);
  setenv(kRenderingVariable, "neither", 1);
  EXPECT_FALSE(renderingPathFromEnvironment(graphics).hardwareAcceleration);
  EXPECT_EQ(graphics.askCount, 1);
}

TEST_F(RenderingEnvironmentTest, ThePageHostConfiguresTheEngineFromTheDetection) {
  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", "https://fallback.example"}};
  // The driver is set before the host is constructed, so the detection happens with software
  // OpenGL in place.
  platform.graphicsFake.driver = GraphicsDriver::Software;
  CampusWebViewController host{platform, config};
  host.buildWebView();
  EXPECT_FALSE(platform.webViews.back()->configuration.hardwareAcceleration);
  EXPECT_FALSE(platform.webViews.back()->configuration.webGL);
  // Document caches stay on whichever rendering path is chosen.
  EXPECT_TRUE(platform.webViews.back()->configuration.singleDocumentCaches);
}

}  // namespace
}  // namespace tilewick
