#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"
#include "page/RenderingPath.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tilewick {
namespace {

TEST(RenderingPathTest, SoftwareOpenGLPaintsWithoutCompositingUnlessForced) {
  struct Case {
    GraphicsDriver driver;
    std::optional<std::string> forced;
    bool acceleration;
  };
  const Case cases[] = {
      {GraphicsDriver::Hardware, std::nullopt, true},
      {GraphicsDriver::Software, std::nullopt, false},
      {GraphicsDriver::Software, "gpu", true},
      {GraphicsDriver::Hardware, "cpu", false},
      {GraphicsDriver::Hardware, " CPU\n", false},
      {GraphicsDriver::Software, "", false},
      {GraphicsDriver::Hardware, "fast", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseRenderingPath(c.driver, c.forced).hardwareAcceleration, c.acceleration)
        << c.forced.value_or("(unset)");
  }
}

class RenderingEnvironmentTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(kRenderingVariable); }
  FakeGraphicsStack graphics;
};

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
  platform.graphicsFake.driver = GraphicsDriver::Software;
  CampusWebViewController host{platform, config};
  host.loadView();
  EXPECT_FALSE(platform.webViews.back()->configuration.hardwareAcceleration);
}

}  // namespace
}  // namespace tilewick
