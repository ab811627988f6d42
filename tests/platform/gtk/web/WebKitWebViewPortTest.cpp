#include "platform/gtk/web/WebKitWebViewPort.h"
#include "platform/gtk/MainLoopTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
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
    port->load(fallback);
  };
  events.onLoadFinished = [&] { ++finished; };
  port->setEvents(std::move(events));

  port->load("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/");
  ASSERT_TRUE(runUntil([&] { return finished > 0; })) << "the fallback never finished";
  runUntil([] { return false; }, 500);  // anything reported late would arrive now

  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0], kLoadCancelledCode);
  EXPECT_EQ(finishedWhenFallbackStarted, 0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(port->currentUrl(), fallback);
}

// Focus moving into a text field says so once per document; other focus says nothing, and the
// page's own world has no way to say it.
TEST_F(WebKitWebViewPortTest, EditingBeginsWhenTheFocusFirstEntersText) {
  int began = 0;
  int finished = 0;
  WebViewEvents events;
  events.onEditingBegan = [&] { ++began; };
  events.onLoadFinished = [&] { ++finished; };
  port->setEvents(std::move(events));
  gtk_widget_grab_focus(GTK_WIDGET(port->webKitView()));
  port->load("data:text/html,<button id=b>b</button><input id=a><textarea id=t></textarea>"
             "<script>b.focus(); try { window.webkit.messageHandlers.tilewickEditing"
             ".postMessage(true); } catch (e) {}</script>");
  ASSERT_TRUE(runUntil([&] { return finished > 0; }));
  runUntil([] { return false; }, 300);
  EXPECT_EQ(began, 0) << "a button is not text, and the page cannot post for the client";

  port->evaluateScript("a.focus(); b.focus(); t.focus(); a.focus();");
  ASSERT_TRUE(runUntil([&] { return began > 0; }, 5000));
  runUntil([] { return false; }, 300);
  EXPECT_EQ(began, 1);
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
    port->load(pages[index]);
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

// A loopback server that answers every connection with the same raw bytes, in parts a moment
// apart, then hangs up, or stalls: holds the connection open and sends nothing more until the
// client hangs up (an overloaded proxy). Each connection gets a thread of its own: the engine
// may open one and send nothing on it.
class LoopbackHttpServer {
 public:
  enum class Ending { HangUp, Stall };

  explicit LoopbackHttpServer(std::string answer)
      : LoopbackHttpServer(std::vector<std::string>{std::move(answer)}, Ending::HangUp) {}
  LoopbackHttpServer(std::vector<std::string> parts, Ending ending)
      : parts_(std::move(parts)),
        ending_(ending),
        service_(GObjectRef<GSocketService>::adopt(g_threaded_socket_service_new(8))) {
    port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_.get()), nullptr, nullptr);
    connection_ = SignalConnection(
        service_.get(), g_signal_connect(service_.get(), "run", G_CALLBACK(handleRun), this));
    g_socket_service_start(service_.get());
  }
  ~LoopbackHttpServer() {
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  static gboolean handleRun(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                            gpointer self) {
    // Copies: a stalling connection's thread may still run after the test has ended.
    const auto& server = *static_cast<const LoopbackHttpServer*>(self);
    const std::vector<std::string> parts = server.parts_;
    const bool stall = server.ending_ == Ending::Stall;
    g_socket_set_timeout(g_socket_connection_get_socket(connection), stall ? 30 : 5);
    GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[4096];
    if (g_input_stream_read(input, buffer, sizeof buffer, nullptr, nullptr) <= 0) return TRUE;
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    for (std::size_t index = 0; index < parts.size(); ++index) {
      if (index > 0) g_usleep(300 * 1000);
      g_output_stream_write_all(output, parts[index].data(), parts[index].size(), nullptr,
                                nullptr, nullptr);
      g_output_stream_flush(output, nullptr, nullptr);
    }
    if (!stall) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      return TRUE;
    }
    while (g_input_stream_read(input, buffer, sizeof buffer, nullptr, nullptr) > 0) {
    }
    return TRUE;
  }

  const std::vector<std::string> parts_;
  const Ending ending_;
  GObjectRef<GSocketService> service_;
  SignalConnection connection_;
  guint16 port_ = 0;
};

// How the engine's failures reach the core: each as its kind, whether before or after the
// document began to arrive, and a refused server error with its status.
TEST_F(WebKitWebViewPortTest, FailuresArriveAsTheirKinds) {
  LoopbackHttpServer serverError(
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\nContent-Length: 5\r\n"
      "Connection: close\r\n\r\nsorry");
  LoopbackHttpServer cutOff(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
      "<html><body><p>The campus is loading");
  LoopbackHttpServer notFound(
      "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 4\r\n"
      "Connection: close\r\n\r\ngone");
  struct Case {
    std::string url;
    LoadFailureKind kind;
    int status;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/",
       LoadFailureKind::CannotConnect, 0},
      {"http://127.0.0.1:1/", LoadFailureKind::AddressNotAllowed, 0},
      {serverError.url(), LoadFailureKind::ServerError, 503},
      {cutOff.url(), LoadFailureKind::CutOff, 0},
  };
  std::vector<MainDocumentResponse> responses;
  for (const Case& c : cases) {
    std::optional<LoadFailure> failure;
    bool finished = false;
    WebViewEvents events;
    events.onProvisionalLoadFailed = [&](const LoadFailure& value) { failure = value; };
    events.onCommittedLoadFailed = [&](const LoadFailure& value) { failure = value; };
    events.onLoadFinished = [&] { finished = true; };
    events.decideMainDocumentResponse = [&](const MainDocumentResponse& response) {
      responses.push_back(response);
      return response.httpStatus >= 500 ? NavigationPolicy::Cancel : NavigationPolicy::Allow;
    };
    port->setEvents(std::move(events));
    port->load(c.url);
    ASSERT_TRUE(runUntil([&] { return failure || finished; })) << c.url;
    ASSERT_TRUE(failure) << c.url << " finished instead of failing; kind " << static_cast<int>(c.kind);
    EXPECT_EQ(failure->kind, c.kind) << c.url << ": " << failure->description << " ("
                                     << failure->code << ")";
    EXPECT_EQ(failure->httpStatus, c.status) << c.url;
    runUntil([] { return false; }, 500);  // the failed load's late "finished" goes by
  }
  ASSERT_FALSE(responses.empty());
  EXPECT_EQ(responses.front().httpStatus, 503);
  EXPECT_EQ(responses.front().url, serverError.url());

  // An error status the core lets through is shown as the page it is.
  bool finished = false;
  WebViewEvents events;
  events.onLoadFinished = [&] { finished = true; };
  events.decideMainDocumentResponse = [](const MainDocumentResponse&) {
    return NavigationPolicy::Allow;
  };
  port->setEvents(std::move(events));
  port->load(notFound.url());
  EXPECT_TRUE(runUntil([&] { return finished; }));
}

// The core decides when a load has stalled: the view reports a document's progress while its
// parts arrive, and once the core stops the load nothing more about it, so that the next load
// is reported as its own.
TEST_F(WebKitWebViewPortTest, ProgressIsReportedUntilTheLoadIsStopped) {
  const std::string rows(4096, 'x');
  LoopbackHttpServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                             "Content-Length: 1000000\r\n\r\n<html><body><p>" + rows,
                             "<p>" + rows, "<p>" + rows, "<p>" + rows},
                            LoopbackHttpServer::Ending::Stall);
  int progress = 0;
  int finished = 0;
  std::vector<LoadFailure> failures;
  WebViewEvents events;
  events.onLoadProgress = [&] { ++progress; };
  events.onLoadFinished = [&] { ++finished; };
  events.onProvisionalLoadFailed = [&](const LoadFailure& failure) { failures.push_back(failure); };
  events.onCommittedLoadFailed = [&](const LoadFailure& failure) { failures.push_back(failure); };
  port->setEvents(std::move(events));

  port->load(server.url());
  ASSERT_TRUE(runUntil([&] { return progress >= 3; })) << progress << " progress reports";
  port->stopLoading();
  const int progressWhenStopped = progress;
  runUntil([] { return false; }, 1000);  // anything the engine says about the stop comes now
  EXPECT_EQ(progress, progressWhenStopped);
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(failures.empty()) << failures.front().description;

  port->load("data:text/html,<p>next</p>");
  ASSERT_TRUE(runUntil([&] { return finished > 0; }));
  runUntil([] { return false; }, 300);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(failures.empty());
}

// Each dialog says which document asked, as that document's real origin: an empty frame has
// its creator's, a sandboxed frame an opaque one. The page's world cannot post an origin.
TEST_F(WebKitWebViewPortTest, ScriptDialogsSayWhichDocumentAsked) {
  const std::string page =
      "<script>"
      "try { window.webkit.messageHandlers.tilewickAsks.postMessage({kind: 'dialog',"
      " origin: 'https://fake.example', top: true, documentId: 'x'}); }"
      " catch (error) {}"
      "alert('top');"
      "</script>"
      "<iframe srcdoc=\"<script>alert('empty frame')</script>\"></iframe>"
      "<iframe sandbox=\"allow-scripts allow-modals\""
      " srcdoc=\"<script>alert('sandboxed frame')</script>\"></iframe>";
  LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                          std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  std::map<std::string, std::optional<std::string>> senders;
  WebViewEvents events;
  events.onScriptDialog = [&](const ScriptDialogRequest& request) {
    senders[request.message] =
        request.sender ? std::optional<std::string>(request.sender->origin) : std::nullopt;
    return ScriptDialogAnswer{};
  };
  port->setEvents(std::move(events));
  port->load(server.url());
  ASSERT_TRUE(runUntil([&] { return senders.size() == 3; })) << senders.size() << " dialogs";
  std::string origin = server.url();
  origin.pop_back();  // the address without its path
  EXPECT_EQ(senders["top"], origin);
  EXPECT_EQ(senders["empty frame"], origin);
  EXPECT_EQ(senders["sandboxed frame"], "null");
}

// Page calls reach the page as data through the client's module in the web process: the
// page's own function, called on window, with the arguments exactly as sent; only while the
// top document has the origin the call names, and quietly nothing for a function the page
// lacks.
TEST_F(WebKitWebViewPortTest, PageFunctionsAreCalledWithTheirArgumentsInTheirOriginOnly) {
  const std::string page =
      "<script>window.__probe = function (...args) {"
      " document.title += JSON.stringify([this === window, args]) + ';'; };"
      "window.__notAFunction = 3;</script>";
  LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  int finished = 0;
  WebViewEvents events;
  events.onLoadFinished = [&] { ++finished; };
  port->setEvents(std::move(events));
  port->load(server.url());
  ASSERT_TRUE(runUntil([&] { return finished > 0 && port->pageCallsAsMessages(); }))
      << "the module never said it runs";
  std::string origin = server.url();
  origin.pop_back();  // the address without its path

  port->callPageFunctionInOrigin({"__probe", {"1"}}, "http://127.0.0.1:1");
  port->callPageFunctionInOrigin({"__missing", {"2"}}, origin);
  port->callPageFunctionInOrigin({"__notAFunction", {"3"}}, origin);
  port->callPageFunctionInOrigin({"__probe", {"{\"a\":\"x\\u2028y \\\"q\\\"\"}", "true", "[]"}},
                                 origin);
  port->callPageFunctionInOrigin({"__probe", {}}, origin);
  auto title = [&] {
    const gchar* text = webkit_web_view_get_title(port->webKitView());
    return std::string(text ? text : "");
  };
  ASSERT_TRUE(runUntil([&] { return title().find("[true,[]]") != std::string::npos; }))
      << title();
  EXPECT_EQ(title(), "[true,[{\"a\":\"x\u2028y \\\"q\\\"\"},true,[]]];[true,[]];");
}

}  // namespace
}  // namespace tilewick
