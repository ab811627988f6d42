#include "platform/gtk/WebKitWebViewPort.h"
#include "platform/MainLoopTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tilewick {
namespace {

// A loopback port with nothing listening on it.
int closedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class WebKitWebViewPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !gtk_init_check(nullptr, nullptr)) {
      GTEST_SKIP() << "needs a display (DISPLAY) for a web view";
    }
    WebViewConfiguration configuration;
    configuration.messageHandlerName = "nativeApp";
    configuration.storageName = "tilewick-port-test";
    port = std::make_unique<WebKitWebViewPort>(configuration);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), port->widget());
    gtk_widget_show_all(window);
  }
  void TearDown() override {
    port.reset();
    if (window) gtk_widget_destroy(window);
  }

  std::unique_ptr<WebKitWebViewPort> port;
  GtkWidget* window = nullptr;
};

// The engine reports a failed load as finished right after the failure, when the client has
// already asked for the next load (the fallback server). That must not count as the next
// load having finished.
TEST_F(WebKitWebViewPortTest, ALoadStartedFromAFailureIsTheOnlyOneReportedFinished) {
  const std::string fallback = "data:text/html,<p>fallback</p>";
  std::vector<int> failures;
  int finished = 0;
  int finishedWhenFallbackStarted = -1;
  WebViewEvents events;
  events.onProvisionalLoadFailed = [&](const LoadFailure& failure) {
    failures.push_back(failure.code);
    if (failures.size() > 1) return;
    finishedWhenFallbackStarted = finished;
    port->load(fallback, 20);
  };
  events.onLoadFinished = [&] { ++finished; };
  port->setEvents(std::move(events));

  port->load("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/", 20);
  ASSERT_TRUE(runUntil([&] { return finished > 0; })) << "the fallback never finished";
  runUntil([] { return false; }, 500);  // anything reported late would arrive now

  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0], kLoadCancelledCode);
  EXPECT_EQ(finishedWhenFallbackStarted, 0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(port->currentUrl(), fallback);
}

// The engine keeps the languages it has a dictionary for (hunspell-en-us is installed).
TEST_F(WebKitWebViewPortTest, SpellCheckingKeepsTheLanguagesWithADictionary) {
  EXPECT_EQ(port->setSpellCheckingLanguages({"en_US"}), (std::vector<std::string>{"en_US"}));
  EXPECT_EQ(port->setSpellCheckingLanguages({"xx_YY"}), std::vector<std::string>{});
}

// The engine is asked in a world of the client's own: a page cannot pretend to have WebRTC.
TEST_F(WebKitWebViewPortTest, TheEngineProbeIgnoresWhatThePageDefines) {
  std::optional<EngineFeatures> answers[2];
  const char* pages[2] = {"data:text/html,<p>plain</p>",
                          "data:text/html,<script>window.RTCPeerConnection = function () {};</script>"};
  for (int index = 0; index < 2; ++index) {
    int finished = 0;
    WebViewEvents events;
    events.onLoadFinished = [&] { ++finished; };
    port->setEvents(std::move(events));
    port->load(pages[index], 20);
    ASSERT_TRUE(runUntil([&] { return finished > 0; }));
    bool answered = false;
    port->probeEngineFeatures([&](std::optional<EngineFeatures> features) {
      answers[index] = features;
      answered = true;
    });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    ASSERT_TRUE(answers[index]) << pages[index];
  }
  EXPECT_EQ(answers[0]->webrtc, answers[1]->webrtc);
}

}  // namespace
}  // namespace tilewick
