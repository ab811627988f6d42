// The injected page script running in a real WebKitGTK engine: every message it posts goes
// through the client's relay to the "nativeApp" handler in the client's own script world, and is
// unwrapped by unwrapRelayedMessage, exactly as in the client.

#include "page/PageScriptResource.h"
#include "platform/gtk/MainLoopTesting.h"
#include "platform/gtk/support/GObjectHandles.h"
#include "platform/gtk/web/JavaScriptValueConversion.h"
#include "platform/gtk/web/PageMessageRelay.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewick {
namespace {

// NaN appears only in expected values, and those are compared through sameJson because NaN never
// equals itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The drag cases compute their right and bottom borders from innerWidth and innerHeight, so they
// follow whatever size the view gets.
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 320;
// The relay and the nativeApp handler live in this world. The page and the page script run in the
// page's own world, where the engine's window.webkit does not exist.
constexpr char kClientWorld[] = "tilewick";
// The fixture is loaded under this address, so it is the sender every message names until a test
// changes the address with history.pushState.
constexpr char kFixtureUrl[] = "http://127.0.0.1/";

// A page shaped like the campus page where it matters: the two drag regions with plain and
// interactive content inside, plain content elsewhere, and a page script of its own that looks
// at what the injected script left before it.
const char kFixture[] = R"(<!doctype html>
<html><head>
<style>html, body { margin: 0; width: 100%; height: 100%; }</style>
<script>
  window.__seenAtStart = {
    className: document.documentElement.className,
    bridge: typeof window.__nativeBridge,
  };
  window.__miniCalls = [];
  window.__onNativeMiniWindowChanged = function () {
    window.__miniCalls.push(Array.from(arguments));
  };
</script>
</head><body>
<div id="titleBar">
  <div id="macosTitleDragSpacer"><span id="spacerChild">title</span></div>
  <button id="titleButton"><span id="titleButtonLabel">tool</span></button>
</div>
<div id="miniWidgetTopBar">
  <span id="barChild">bar</span><a id="barLink" href="#x">link</a><input id="barInput"><select id="barSelect"><option>1</option></select>
</div>
<div id="content"><p id="text">content</p></div>
</body></html>)";

// Equality that keeps booleans and numbers apart and lets NaN equal NaN.
bool sameJson(const JsonValue& a, const JsonValue& b) {
  // Any two numbers are compared as doubles. This lets integer and float forms of one value match,
  // and two NaN match.
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return (std::isnan(x) && std::isnan(y)) || x == y;
  }
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    // Equal size plus every key of a found in b means both objects hold the same keys.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      if (!b.contains(key) || !sameJson(value, b.at(key))) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameJson(a[i], b[i])) return false;
    }
    return true;
  }
  // Strings, booleans and null are compared directly.
  return a == b;
}

std::string describe(const JsonValue& value) {
  // NaN is written by name so failure messages show it plainly.
  if (value.is_number_float() && std::isnan(value.get<double>())) return "NaN";
  if (value.is_object()) {
    std::string text = "{";
    for (const auto& [key, member] : value.items()) {
      // The separator goes in once the text holds more than the opening bracket.
      text += (text.size() > 1 ? ", " : "") + key + ": " + describe(member);
    }
    return text + "}";
  }
  if (value.is_array()) {
    std::string text = "[";
    for (const JsonValue& element : value) text += (text.size() > 1 ? ", " : "") + describe(element);
    return text + "]";
  }
  return value.dump();
}

std::string describe(const std::vector<JsonValue>& values) {
  std::string text;
  for (const JsonValue& value : values) text += describe(value) + "\n";
  // "(none)" makes an empty list visible in a failure message.
  return text.empty() ? "(none)" : text;
}

// One web view, in a plain window, for the whole suite: starting a web process per test would dominate
// the run time, and every test loads its own document anyway.
struct Harness {
  GtkWidget* window = nullptr;  // owns the web view
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* manager = nullptr;  // owned by the view
  // Both connections are cut in the destructor before the window goes, so no callback can reach a
  // harness being torn down.
  SignalConnection messageConnection;
  SignalConnection loadConnection;
  std::vector<JsonValue> messages;
  std::vector<std::string> senders;  // one per message
  bool loadFinished = false;

  ~Harness() {
    messageConnection.disconnect();
    loadConnection.disconnect();
    if (window) gtk_widget_destroy(window);
  }

  // self is the Harness given at connect time. Messages and senders are pushed together, so index
  // i of each belongs to the same message.
  static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto& harness = *static_cast<Harness*>(self);
    RelayedMessage relayed = unwrapRelayedMessage(webkit_javascript_result_get_js_value(result));
    harness.messages.push_back(std::move(relayed.message));
    harness.senders.push_back(std::move(relayed.senderUrl));
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Only WEBKIT_LOAD_FINISHED sets the flag; load resets it before each load.
    if (event == WEBKIT_LOAD_FINISHED) static_cast<Harness*>(self)->loadFinished = true;
  }
};

class PageScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    // Without a display the suite keeps no harness, and each test's SetUp then skips.
    if (!display || !*display || !gtk_init_check(nullptr, nullptr)) return;

    auto harness = std::make_unique<Harness>();
    harness->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(harness->window), kWindowWidth, kWindowHeight);
    // The local reference is dropped at the end of this function, leaving the view's.
    auto manager = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    harness->manager = manager.get();
    harness->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager.get()));
    gtk_container_add(GTK_CONTAINER(harness->window), GTK_WIDGET(harness->view));

    // The "::nativeApp" detail limits the signal to that handler's messages. Registering the
    // handler in kClientWorld gives window.webkit.messageHandlers.nativeApp only to scripts in
    // that world.
    harness->messageConnection = connectSignal(harness->manager, "script-message-received::nativeApp",
                                               Harness::onMessage, harness.get());
    webkit_user_content_manager_register_script_message_handler_in_world(harness->manager,
                                                                         "nativeApp", kClientWorld);
    harness->loadConnection =
        connectSignal(harness->view, "load-changed", Harness::onLoadChanged, harness.get());
    gtk_widget_show_all(harness->window);
    // The harness becomes visible to the tests only once it is fully set up.
    harness_ = std::move(harness);
  }

  static void TearDownTestSuite() { harness_.reset(); }

  void SetUp() override {
    if (!harness_) GTEST_SKIP() << "needs a display (DISPLAY) for a web view";
  }

  // Loads a document with the page script injected at document start in the top frame, and the
  // client's relay in the client's world of the top frame, after an optional script of the test
  // that shapes the page's environment first.
  void load(const std::string& before = {}, const char* html = kFixture) {
    // Clears the previous test's scripts, so each load runs exactly the scripts added below.
    webkit_user_content_manager_remove_all_scripts(harness_->manager);
    auto addScript = [&](const std::string& source, const char* world) {
      // Every script goes into the top frame only and runs at document start, before the
      // document's own scripts.
      constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
      constexpr auto start = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
      // The unique_ptr drops this function's reference once the script has been added to the
      // manager.
      auto script = std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)>(
          world ? webkit_user_script_new_for_world(source.c_str(), frames, start, world, nullptr,
                                                   nullptr)
                : webkit_user_script_new(source.c_str(), frames, start, nullptr, nullptr),
          &webkit_user_script_unref);
      webkit_user_content_manager_add_script(harness_->manager, script.get());
    };
    // The test's script comes first in the page's world, then the page script, so the page script
    // starts in the environment the test shaped. The relay goes into the client's world last.
    if (!before.empty()) addScript(before, nullptr);
    addScript(std::string(pageScriptResource()), nullptr);
    addScript(pageMessageRelayScript("nativeApp"), kClientWorld);

    // The flag is reset before loading, so a finish left over from an earlier load cannot end the
    // wait.
    harness_->loadFinished = false;
    webkit_web_view_load_html(harness_->view, html, kFixtureUrl);
    ASSERT_TRUE(runUntil([] { return harness_->loadFinished; })) << "the fixture did not load";
    // Posts made while loading are dropped, so takeMessages sees only what the test itself
    // triggers.
    harness_->messages.clear();
    harness_->senders.clear();
  }

  // Runs a function body in the page (it may return a promise) and answers its JSON value.
  JsonValue run(const std::string& body) { return jsonFromJavaScriptValue(evaluate(body).get()); }

  // The value as the client's side of the engine receives it, as a script message arrives.
  GObjectRef<JSCValue> evaluate(const std::string& body) {
    // done and value are filled in by the callback. error stays empty unless the engine reports a
    // failure.
    struct Outcome {
      bool done = false;
      GObjectRef<JSCValue> value;
      std::string error;
    };
    // The callback gets its own heap-held copy of the shared pointer, so Outcome outlives a
    // timed-out wait in which evaluate returned first.
    auto outcome = std::make_shared<Outcome>();
    // The body runs as a function in the page's own world, since no world name is given. A
    // returned promise is awaited before the callback.
    webkit_web_view_call_async_javascript_function(
        harness_->view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // The unique_ptr takes back the heap copy made below and deletes it when the callback
          // ends.
          std::unique_ptr<std::shared_ptr<Outcome>> owner(static_cast<std::shared_ptr<Outcome>*>(data));
          Outcome& outcome = **owner;
          GError* rawError = nullptr;
          // The finish call returns a new reference, and adopt takes it over.
          outcome.value = GObjectRef<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &rawError));
          GErrorPtr error(rawError);
          if (error) outcome.error = error->message;
          outcome.done = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    EXPECT_TRUE(runUntil([&] { return outcome->done; })) << "no answer to: " << body;
    EXPECT_EQ(outcome->error, "") << body;
    return outcome->value;
  }

  // The messages posted so far. A marker message posted last and awaited makes sure that every
  // earlier post has arrived: one page's messages arrive in the order they were posted.
  // The senders of the taken messages, in the same order, land in *senders when given.
  std::vector<JsonValue> takeMessages(std::vector<std::string>* senders = nullptr) {
    // Each call gets a new number, so a marker left from an earlier call can never match.
    const int marker = ++markers_;
    // The marker goes through the page's window.webkit, the same way the page script's messages
    // travel.
    run("window.webkit.messageHandlers.nativeApp"
        ".postMessage({type: '__marker', n: " + std::to_string(marker) + "}); return true;");
    const JsonValue expected = {{"type", "__marker"}, {"n", marker}};
    std::vector<JsonValue> taken;
    EXPECT_TRUE(runUntil([&] {
      auto& messages = harness_->messages;
      for (std::size_t i = 0; i < messages.size(); ++i) {
        // Everything before the first matching marker is taken. The marker itself is also erased,
        // and later messages stay for the next call.
        if (messages[i] == expected) {
          const auto end = static_cast<std::ptrdiff_t>(i);
          taken.assign(messages.begin(), messages.begin() + end);
          if (senders) senders->assign(harness_->senders.begin(), harness_->senders.begin() + end);
          messages.erase(messages.begin(), messages.begin() + end + 1);
          harness_->senders.erase(harness_->senders.begin(), harness_->senders.begin() + end + 1);
          return true;
        }
      }
      return false;
    })) << "the marker message never arrived";
    return taken;
  }

  // One harness is shared by the whole suite, while markers_ starts again for each test object.
  static inline std::unique_ptr<Harness> harness_;
  int markers_ = 0;
};

// ---- Document marking and names ------------------------------------------------------------

TEST_F(PageScriptTest, MarksTheDocumentBeforeThePageRunsAndDefinesOnlyItsNames) {
  // The script given first runs before the page script, so these snapshots show the window as the
  // page script found it.
  load("window.__namesBefore = Object.getOwnPropertyNames(window);"
       "window.__engineWebkit = typeof window.webkit;");
  // The page's own world has no message handler of the engine's: only the page script's stand-in.
  EXPECT_EQ(run("return window.__engineWebkit;"), "undefined");
  const JsonValue seen = run("return window.__seenAtStart;");
  EXPECT_EQ(seen["className"], "is-macos-app");
  EXPECT_EQ(seen["bridge"], "object");
  EXPECT_EQ(run("return document.documentElement.className;"), "is-macos-app");
  EXPECT_EQ(run("return typeof window.__initialMiniState;"), "undefined");

  // Leaves only the names the page script added, by removing the names present before and the
  // names the fixture's own script made.
  const JsonValue added = run(R"(
    const before = new Set(window.__namesBefore);
    const pageOwn = ['__namesBefore', '__engineWebkit', '__seenAtStart', '__miniCalls',
                     '__onNativeMiniWindowChanged'];
    return Object.getOwnPropertyNames(window)
        .filter((name) => !before.has(name) && !pageOwn.includes(name)).sort();)");
  EXPECT_EQ(added, JsonValue::parse(
      R"(["__nativeBridge", "__setMacOSFullScreen", "__setNativeMiniWindow", "webkit"])"));
  EXPECT_EQ(run("return Object.keys(window.__nativeBridge).sort();"),
            JsonValue::parse(R"(["openAccessibilitySettings", "reloadCampus", "requestNativePrefs",
                "resetMiniPosition", "setActivityThresholds", "setAlwaysOnTop", "setMiniMode",
                "updateNativePrefs"])"));
  // Setting up the page must post nothing by itself.
  EXPECT_TRUE(takeMessages().empty());
}

// ---- Clipboard -------------------------------------------------------------------------------

TEST_F(PageScriptTest, ClipboardWritesReachNativeCodeAndThePagesOwnClipboard) {
  const std::string noClipboard =
      "Object.defineProperty(navigator, 'clipboard', {value: undefined, configurable: true});";
  const std::string clipboardWithoutWriteText =
      "Object.defineProperty(navigator, 'clipboard', {value: {}, configurable: true});";
  // A previous writeText that records its calls and then refuses, as a browser without the
  // clipboard permission does.
  const std::string refusingClipboard = R"(
    window.__previousWrites = [];
    const clip = { writeText(text) {
      const shown = text === undefined ? '<undefined>' : (typeof text === 'object' && text ? '<object>' : text);
      window.__previousWrites.push({text: shown, bound: this === clip});
      return Promise.reject(new Error('denied'));
    } };
    Object.defineProperty(navigator, 'clipboard', {value: clip, configurable: true});)";
  const std::string throwingClipboard = R"(
    window.__previousWrites = [];
    Object.defineProperty(navigator, 'clipboard', {configurable: true, value: { writeText(text) {
      window.__previousWrites.push({text: text, bound: true});
      throw new Error('broken');
    } }});)";

  struct Case {
    const char* name;
    std::string before;
    const char* call;
    const char* text;
    const char* previousWrites;  // JSON of the recorded previous calls, or nullptr
  };
  // Missing and null text become empty, and numbers and objects become their string forms. The
  // copy message goes out and the promise fulfils even when the previous writeText rejects or
  // throws. The previous writeText still gets the original argument, called on its own clipboard
  // object.
  const Case cases[] = {
      {"no clipboard, no argument", noClipboard, "writeText()", "", nullptr},
      {"no clipboard, number", noClipboard, "writeText(42)", "42", nullptr},
      {"no clipboard, null", noClipboard, "writeText(null)", "", nullptr},
      {"clipboard without writeText", clipboardWithoutWriteText, "writeText('hi')", "hi", nullptr},
      {"previous writeText, no argument", refusingClipboard, "writeText()", "",
       R"([{"text": "<undefined>", "bound": true}])"},
      {"previous writeText, number", refusingClipboard, "writeText(42)", "42",
       R"([{"text": 42, "bound": true}])"},
      {"previous writeText, object", refusingClipboard, "writeText({toString() { return 'obj'; }})", "obj",
       R"([{"text": "<object>", "bound": true}])"},
      {"previous writeText throws", throwingClipboard, "writeText('x')", "x",
       R"([{"text": "x", "bound": true}])"},
      {"the engine's own clipboard", "", "writeText('real')", "real", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.before);
    // The promise is turned into 'fulfilled' or 'rejected', so its outcome arrives as a plain
    // value.
    EXPECT_EQ(run(std::string("return navigator.clipboard.") + c.call +
                  ".then(() => 'fulfilled', () => 'rejected');"),
              "fulfilled");
    const std::vector<JsonValue> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u) << describe(messages);
    EXPECT_TRUE(sameJson(messages[0], JsonValue{{"type", "copy"}, {"text", c.text}}))
        << describe(messages[0]);
    if (c.previousWrites) {
      EXPECT_EQ(run("return window.__previousWrites;"), JsonValue::parse(c.previousWrites));
    }
  }
}

TEST_F(PageScriptTest, ReplacementClipboardIsConfigurable) {
  load("Object.defineProperty(navigator, 'clipboard', {value: undefined, configurable: true});");
  // With no clipboard at all, the replacement is installed configurable, with writeText as its
  // only own key.
  EXPECT_EQ(run("const d = Object.getOwnPropertyDescriptor(navigator, 'clipboard');"
                "return [d.configurable, Object.keys(d.value)];"),
            JsonValue::parse(R"([true, ["writeText"]])"));
}

// ---- Image downloads -------------------------------------------------------------------------

TEST_F(PageScriptTest, ImageDataUrlDownloadsGoToNativeCodeInstead) {
  // This replaces anchor clicks before the page script runs; each call records the link's download
  // attribute.
  load(R"(
    window.__previousClicks = [];
    HTMLAnchorElement.prototype.click = function () {
      window.__previousClicks.push(this.getAttribute('download'));
    };)");
  const char* png = "data:image/png;base64,iVBORw0KGgo=";
  struct Case {
    const char* name;
    std::optional<const char*> download;
    const char* href;
    bool savedByNativeCode;
  };
  // Only image data URLs with a non-empty download name go to native code, and the name is passed
  // as given, even "shot.PNG" for a JPEG. Every other link falls through to the previous click.
  const Case cases[] = {
      {"PNG with a name", "photo", png, true},
      {"JPEG with a name", "shot.PNG", "data:image/jpeg;base64,/9j/4A==", true},
      {"empty download attribute", "", png, false},
      {"no download attribute", std::nullopt, png, false},
      {"text data URL", "photo", "data:text/plain;base64,aGk=", false},
      {"ordinary link", "photo", "http://127.0.0.1/photo.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded clicks so each case counts only its own.
    run("window.__previousClicks = [];");
    const std::string setDownload =
        c.download ? std::string("a.setAttribute('download', '") + *c.download + "');" : "";
    // The link is attached to the document for the click and removed afterwards, leaving the page
    // as it was for the next case.
    run("const a = document.createElement('a');" + setDownload + "a.href = '" + c.href +
        "'; document.body.append(a); a.click(); a.remove(); return null;");
    const std::vector<JsonValue> messages = takeMessages();
    const JsonValue previousClicks = run("return window.__previousClicks;");
    if (c.savedByNativeCode) {
      ASSERT_EQ(messages.size(), 1u) << describe(messages);
      EXPECT_TRUE(sameJson(messages[0], JsonValue{{"type", "saveImage"},
                                                  {"filename", *c.download},
                                                  {"dataUrl", c.href}}))
          << describe(messages[0]);
      // The native save replaces the page's own download rather than adding to it.
      EXPECT_EQ(previousClicks.size(), 0u) << "the page's own download must not start";
    } else {
      EXPECT_TRUE(messages.empty()) << describe(messages);
      EXPECT_EQ(previousClicks.size(), 1u);
    }
  }
}

TEST_F(PageScriptTest, FailedPostFallsBackToThePreviousClickAndReportsFalse) {
  // The previous click only records that it ran.
  load(R"(
    window.__previousClicks = [];
    HTMLAnchorElement.prototype.click = function () { window.__previousClicks.push('clicked'); };)");
  // While every object refuses to become JSON, no post can go out.
  const JsonValue outcome = run(R"(
    Object.defineProperty(Object.prototype, 'toJSON', {configurable: true, value() {
      throw new Error('no JSON');
    }});
    try {
      const a = document.createElement('a'); a.download = 'photo';
      a.href = 'data:image/png;base64,iVBORw0KGgo='; a.click();
      const reload = window.__nativeBridge.reloadCampus();
      return navigator.clipboard.writeText('x').then(
          () => ({reload, writeText: 'fulfilled', clicks: window.__previousClicks}));
    } finally {
      delete Object.prototype.toJSON;
    })");
  EXPECT_EQ(outcome, JsonValue::parse(R"({"reload": false, "writeText": "fulfilled", "clicks": ["clicked"]})"));
  EXPECT_TRUE(takeMessages().empty());
}

// ---- Drag regions ----------------------------------------------------------------------------

TEST_F(PageScriptTest, PressesInDragRegionsMoveOrZoomTheWindow) {
  load();
  struct Press {
    const char* target;  // selector
    const char* x;       // script expressions, so borders follow the window's size
    const char* y;
    int button = 0;
    int detail = 1;
  };
  struct Case {
    const char* name;
    bool mini;
    Press press;
    const char* posts;  // message type, or "" for nothing
  };
  // Full mode drags from the top 9 pixels, y 0 to 8, of plain content. In mini mode the outer 7
  // pixels on the left, right and bottom, and y 0 to 6 at the top, belong to the window. For an
  // innerWidth of 480, x 473 does nothing and x 472 drags. A double press zooms only in the title
  // spacer. Buttons other than the main one, and interactive elements with their content, are
  // never handled.
  const Case cases[] = {
      // Full mode: the top edge of any plain content, the title spacer anywhere.
      {"full: top edge at y 8", false, {"#text", "200", "8"}, "dragWindow"},
      {"full: top edge at y 0", false, {"#text", "0", "0"}, "dragWindow"},
      {"full: below the top edge at y 9", false, {"#text", "200", "9"}, ""},
      {"full: title spacer below the edge", false, {"#macosTitleDragSpacer", "200", "30"}, "dragWindow"},
      {"full: inside the title spacer", false, {"#spacerChild", "200", "120"}, "dragWindow"},
      {"full: double press in the title spacer", false, {"#spacerChild", "200", "30", 0, 2}, "zoomWindow"},
      {"full: double press on the top edge", false, {"#text", "200", "4", 0, 2}, "dragWindow"},
      {"full: mini top bar", false, {"#barChild", "200", "100"}, "dragWindow"},
      {"full: right button on the edge", false, {"#text", "200", "4", 2}, ""},
      {"full: middle button in the spacer", false, {"#spacerChild", "200", "30", 1}, ""},
      {"full: button on the edge", false, {"#titleButton", "200", "4"}, ""},
      {"full: inside a button on the edge", false, {"#titleButtonLabel", "200", "4"}, ""},
      {"full: link in the bar", false, {"#barLink", "200", "4"}, ""},
      {"full: input in the bar", false, {"#barInput", "200", "4"}, ""},
      {"full: select in the bar", false, {"#barSelect", "200", "4"}, ""},
      // Mini mode: no top edge; the resize border belongs to the window.
      {"mini: top bar at x 7", true, {"#barChild", "7", "20"}, ""},
      {"mini: top bar at x 8", true, {"#barChild", "8", "20"}, "dragWindow"},
      {"mini: top bar at the right border", true, {"#barChild", "innerWidth - 7", "20"}, ""},
      {"mini: top bar inside the right border", true, {"#barChild", "innerWidth - 8", "20"}, "dragWindow"},
      {"mini: top bar at y 6", true, {"#barChild", "100", "6"}, ""},
      {"mini: top bar at y 7", true, {"#barChild", "100", "7"}, "dragWindow"},
      {"mini: top bar at the bottom border", true, {"#barChild", "100", "innerHeight - 7"}, ""},
      {"mini: top bar inside the bottom border", true, {"#barChild", "100", "innerHeight - 8"}, "dragWindow"},
      {"mini: plain content at y 3", true, {"#text", "100", "3"}, ""},
      {"mini: plain content at y 8", true, {"#text", "100", "8"}, ""},
      {"mini: title spacer", true, {"#spacerChild", "100", "100"}, "dragWindow"},
      {"mini: double press in the title spacer", true, {"#spacerChild", "100", "100", 0, 2}, "zoomWindow"},
      {"mini: double press in the top bar", true, {"#barChild", "100", "20", 0, 2}, "dragWindow"},
      {"mini: link in the top bar", true, {"#barLink", "100", "20"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first sets the window mode through the page script's own function.
    run(std::string("window.__setNativeMiniWindow(") + (c.mini ? "true" : "false") + ", false);");
    // The document listener sees the press only if handling did not stop it. The event is
    // dispatched on the target and bubbles, like a real press.
    const JsonValue result = run(std::string(R"(
      let reached = false;
      const listener = () => { reached = true; };
      document.addEventListener('mousedown', listener);
      const event = new MouseEvent('mousedown', {clientX: )") + c.press.x + ", clientY: " + c.press.y +
        ", button: " + std::to_string(c.press.button) + ", detail: " + std::to_string(c.press.detail) +
        R"(, bubbles: true, cancelable: true});
      document.querySelector(')" + c.press.target + R"(').dispatchEvent(event);
      document.removeEventListener('mousedown', listener);
      return {prevented: event.defaultPrevented, reached};)");
    const std::vector<JsonValue> messages = takeMessages();
    // An empty posts text means the case expects no message.
    const bool handled = *c.posts != '\0';
    if (handled) {
      ASSERT_EQ(messages.size(), 1u) << describe(messages);
      EXPECT_TRUE(sameJson(messages[0], JsonValue{{"type", c.posts}})) << describe(messages[0]);
    } else {
      EXPECT_TRUE(messages.empty()) << describe(messages);
    }
    // A handled press is the window's: the page neither acts on it nor sees it.
    EXPECT_EQ(result["prevented"], handled);
    EXPECT_EQ(result["reached"], !handled);
  }
}

// ---- Bridge ----------------------------------------------------------------------------------

TEST_F(PageScriptTest, BridgeMethodsPostTheirMessages) {
  load();
  struct Case {
    const char* call;
    JsonValue posts;
  };
  // setMiniMode takes its first argument by truthiness, and pinned stays true unless a falsy
  // second argument is given. setActivityThresholds falls back to 10 and 15 for 0, missing, null,
  // an empty text or NaN. It converts numeric texts, turns 'abc' into NaN and passes 2.5 and 200
  // unchanged. A missing or null patch becomes an empty object.
  const Case cases[] = {
      {"setMiniMode(true)", {{"type", "setMiniMode"}, {"enabled", true}, {"pinned", true}}},
      {"setMiniMode(1, 0)", {{"type", "setMiniMode"}, {"enabled", true}, {"pinned", false}}},
      {"setMiniMode()", {{"type", "setMiniMode"}, {"enabled", false}, {"pinned", true}}},
      {"setMiniMode(false, 'yes')", {{"type", "setMiniMode"}, {"enabled", false}, {"pinned", true}}},
      {"setAlwaysOnTop()", {{"type", "setAlwaysOnTop"}, {"pinned", false}}},
      {"setAlwaysOnTop('x')", {{"type", "setAlwaysOnTop"}, {"pinned", true}}},
      {"setActivityThresholds(0, 0)", {{"type", "setActivityThresholds"}, {"readingMin", 10}, {"afkMin", 15}}},
      {"setActivityThresholds()", {{"type", "setActivityThresholds"}, {"readingMin", 10}, {"afkMin", 15}}},
      {"setActivityThresholds(null, '')", {{"type", "setActivityThresholds"}, {"readingMin", 10}, {"afkMin", 15}}},
      {"setActivityThresholds(NaN, NaN)", {{"type", "setActivityThresholds"}, {"readingMin", 10}, {"afkMin", 15}}},
      {"setActivityThresholds('20', '30')", {{"type", "setActivityThresholds"}, {"readingMin", 20}, {"afkMin", 30}}},
      {"setActivityThresholds('abc', 5)", {{"type", "setActivityThresholds"}, {"readingMin", kNaN}, {"afkMin", 5}}},
      {"setActivityThresholds(2.5, 200)", {{"type", "setActivityThresholds"}, {"readingMin", 2.5}, {"afkMin", 200}}},
      {"requestNativePrefs()", {{"type", "requestNativePrefs"}}},
      {"updateNativePrefs()", {{"type", "updateNativePrefs"}, {"patch", JsonValue::object()}}},
      {"updateNativePrefs(null)", {{"type", "updateNativePrefs"}, {"patch", JsonValue::object()}}},
      {"updateNativePrefs({roomID: 'r2', miniOpacity: 0.8, launchAtLogin: true})",
       {{"type", "updateNativePrefs"},
        {"patch", {{"roomID", "r2"}, {"miniOpacity", 0.8}, {"launchAtLogin", true}}}}},
      {"resetMiniPosition()", {{"type", "resetMiniPosition"}}},
      {"openAccessibilitySettings()", {{"type", "openAccessibilitySettings"}}},
      {"reloadCampus()", {{"type", "reloadCampus"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Each bridge method returns true once its message is posted.
    EXPECT_EQ(run(std::string("return window.__nativeBridge.") + c.call + ";"), true);
    const std::vector<JsonValue> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u) << describe(messages);
    EXPECT_TRUE(sameJson(messages[0], c.posts))
        << "posted " << describe(messages[0]) << "\nexpected " << describe(c.posts);
  }
}

// ---- Window state ----------------------------------------------------------------------------

TEST_F(PageScriptTest, WindowStateReportsSetClassesStateAndTellThePage) {
  load();
  struct Case {
    const char* call;
    const char* className;
    const char* miniState;  // JSON of window.__initialMiniState
  };
  // The classes build up across calls, since each call changes only its own class. Only the mini
  // calls update __initialMiniState and call the page's __onNativeMiniWindowChanged, and there
  // pinned follows the second argument's truthiness, so 1 alone means not pinned.
  const Case cases[] = {
      {"__setNativeMiniWindow(1)", "is-macos-app is-macos-mini", R"({"isMini": true, "pinned": false})"},
      {"__setMacOSFullScreen(1)", "is-macos-app is-macos-mini is-macos-fullscreen",
       R"({"isMini": true, "pinned": false})"},
      {"__setNativeMiniWindow(0, 'x')", "is-macos-app is-macos-fullscreen",
       R"({"isMini": false, "pinned": true})"},
      {"__setMacOSFullScreen('')", "is-macos-app", R"({"isMini": false, "pinned": true})"},
      {"__setNativeMiniWindow(true, true)", "is-macos-app is-macos-mini", R"({"isMini": true, "pinned": true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Both window-state functions return nothing.
    EXPECT_EQ(run(std::string("return typeof window.") + c.call + ";"), "undefined");
    EXPECT_EQ(run("return document.documentElement.className;"), c.className);
    EXPECT_EQ(run("return window.__initialMiniState;"), JsonValue::parse(c.miniState));
  }
  // The three mini calls reached the page with their arguments as booleans; the full-screen calls
  // did not call it.
  EXPECT_EQ(run("return window.__miniCalls;"),
            JsonValue::parse("[[true, false], [false, true], [true, true]]"));
  // Window-state changes post nothing.
  EXPECT_TRUE(takeMessages().empty());
}

// ---- Message bodies through the real channel ---------------------------------------------

// Through the bridge and posted directly alike: JSON's values as they were, NaN and the
// infinities kept, and texts that look like the channel's own tags left as the page wrote them.
TEST_F(PageScriptTest, PostedBodiesArriveAsJson) {
  load();
  // The direct posts send an object, a text and undefined. The bridge call adds a fourth message
  // whose patch holds NaN and a text that starts with a NUL.
  run(R"(
    const o = {type: 'probe', flags: [true, false, 1, 0], nested: {list: [{a: 'x'}, null, undefined]},
               nan: NaN, inf: -Infinity, list: [Infinity, NaN], text: '中文 "q"', skipped: undefined,
               tagLike: ['\u0000number:NaN', '\u0000text:x', '\u0000', 'a\u0000b']};
    window.webkit.messageHandlers.nativeApp.postMessage(o);
    window.webkit.messageHandlers.nativeApp.postMessage('just text');
    window.webkit.messageHandlers.nativeApp.postMessage(undefined);
    window.__nativeBridge.updateNativePrefs({miniOpacity: NaN, launchAtLogin: true, roomID: '\u0000text:'});
    return null;)");
  const std::vector<JsonValue> messages = takeMessages();
  // undefined arrives as a null message of its own, while undefined inside the object becomes null
  // in the list and vanishes as the skipped member.
  ASSERT_EQ(messages.size(), 4u) << describe(messages);
  JsonValue expected = JsonValue::parse(R"({"type": "probe", "flags": [true, false, 1, 0],
      "nested": {"list": [{"a": "x"}, null, null]}, "text": "中文 \"q\"",
      "tagLike": ["\u0000number:NaN", "\u0000text:x", "\u0000", "a\u0000b"]})");
  // NaN and the infinities cannot be written in JSON text, so they are set after parsing.
  expected["nan"] = kNaN;
  expected["inf"] = -INFINITY;
  expected["list"] = {INFINITY, kNaN};
  EXPECT_TRUE(sameJson(messages[0], expected)) << describe(messages[0]);
  EXPECT_TRUE(messages[0]["flags"][0].is_boolean());
  EXPECT_TRUE(messages[0]["flags"][2].is_number());
  EXPECT_EQ(messages[1], "just text");
  EXPECT_TRUE(messages[2].is_null());
  JsonValue patch = {{"type", "updateNativePrefs"},
                     {"patch", {{"miniOpacity", kNaN}, {"launchAtLogin", true}, {"roomID", std::string("\0text:", 6)}}}};
  EXPECT_TRUE(sameJson(messages[3], patch)) << describe(messages[3]);
}

// A payload without JSON text (a cycle, a BigInt) goes nowhere: the bridge answers false, a
// direct post throws, and the page goes on working.
TEST_F(PageScriptTest, APayloadWithoutJsonTextIsRefused) {
  load();
  // Neither the cycle nor the BigInt can become JSON text. Only the final requestNativePrefs call
  // may post.
  const JsonValue outcome = run(R"(
    const cyclic = {roomID: 'r'};
    cyclic.self = cyclic;
    const direct = (payload) => {
      try { window.webkit.messageHandlers.nativeApp.postMessage(payload); return 'posted'; }
      catch (error) { return 'threw'; }
    };
    return {
      cyclicPatch: window.__nativeBridge.updateNativePrefs(cyclic),
      bigintPatch: window.__nativeBridge.updateNativePrefs({miniOpacity: 10n}),
      cyclicDirect: direct({type: 'updateNativePrefs', patch: cyclic}),
      bigintDirect: direct({type: 'copy', text: 1n}),
      after: window.__nativeBridge.requestNativePrefs(),
    };)");
  EXPECT_EQ(outcome, JsonValue::parse(R"({"cyclicPatch": false, "bigintPatch": false,
      "cyclicDirect": "threw", "bigintDirect": "threw", "after": true})"));
  const std::vector<JsonValue> messages = takeMessages();
  ASSERT_EQ(messages.size(), 1u) << describe(messages);
  EXPECT_EQ(messages[0], JsonValue({{"type", "requestNativePrefs"}}));
}

// What a frame tries when its parent asks: its own window's event, the handler's name in its own
// window and in its parent's, and the event on its parent's window. It answers what it reached.
const char kFrameScript[] =
    "addEventListener('message', function () {"
    "  var detail = JSON.stringify({type: 'reloadCampus'});"
    "  var tried = {ownHandler: typeof window.webkit};"
    "  dispatchEvent(new CustomEvent('tilewick-native-message', {detail: detail}));"
    "  try { parent.dispatchEvent(new CustomEvent('tilewick-native-message', {detail: detail}));"
    "        tried.parentEvent = 'reached'; } catch (e) { tried.parentEvent = 'refused'; }"
    "  try { parent.webkit.messageHandlers.nativeApp.postMessage({type: 'reloadCampus'});"
    "        tried.parentHandler = 'reached'; } catch (e) { tried.parentHandler = 'refused'; }"
    "  parent.postMessage(tried, '*');"
    "});";

// Each message names the document that posted it as the engine sees it now; only the relay's
// own event with JSON text gets through, and frames have no way in of their own.
TEST_F(PageScriptTest, OnlyTheTopDocumentPostsAndItsAddressComesWithEachMessage) {
  // Both frames run kFrameScript. The first shares the fixture's origin; the second runs scripts
  // under a sandbox that gives it an opaque origin.
  const std::string frames = std::string("<!doctype html><body>") +
      "<iframe id='same' srcdoc=\"<script>" + kFrameScript + "</script>\"></iframe>" +
      "<iframe id='sandboxed' sandbox='allow-scripts' srcdoc=\"<script>" + kFrameScript +
      "</script>\"></iframe></body>";
  load({}, frames.c_str());

  // A same-origin frame is the campus's own content: it reaches the campus's window as any of
  // the campus's scripts does, and what it sends there counts as the top document's. A
  // sandboxed (opaque) frame reaches nothing; neither has a handler of its own.
  const JsonValue tried = run(R"(
    const ask = (id) => new Promise((resolve) => {
      const frame = document.getElementById(id).contentWindow;
      addEventListener('message', function answer(event) {
        if (event.source !== frame) return;
        removeEventListener('message', answer);
        resolve([id, event.data]);
      });
      frame.postMessage('try', '*');
    });
    return Promise.all([ask('same'), ask('sandboxed')]).then(Object.fromEntries);)");
  EXPECT_EQ(tried, JsonValue::parse(R"({
      "same": {"ownHandler": "undefined", "parentEvent": "reached", "parentHandler": "reached"},
      "sandboxed": {"ownHandler": "undefined", "parentEvent": "refused", "parentHandler": "refused"}})"));
  std::vector<std::string> senders;
  std::vector<JsonValue> messages = takeMessages(&senders);
  // The two messages are the same-origin frame's event on the parent and its post through the
  // parent's handler. The event on the frame's own window posts nothing, and both messages name
  // the top document.
  EXPECT_EQ(messages.size(), 2u) << describe(messages);
  EXPECT_EQ(senders, std::vector<std::string>(messages.size(), kFixtureUrl));

  // The address changes between the two calls, so each sender is read when its message is posted.
  run(R"(
    window.__nativeBridge.requestNativePrefs();
    history.pushState(null, '', '/room?name=main');
    window.__nativeBridge.resetMiniPosition();
    return null;)");
  messages = takeMessages(&senders);
  ASSERT_EQ(messages.size(), 2u) << describe(messages);
  EXPECT_EQ(messages[1], JsonValue({{"type", "resetMiniPosition"}}));
  EXPECT_EQ(senders, (std::vector<std::string>{kFixtureUrl, "http://127.0.0.1/room?name=main"}));

  // The event by hand: only a text of JSON is a message.
  run(R"(
    const send = (detail) => window.dispatchEvent(new CustomEvent('tilewick-native-message', {detail}));
    send({type: 'reloadCampus'});
    send(42);
    send('{"type": ');
    send('');
    send('{"type": "reloadCampus"}');
    return null;)");
  messages = takeMessages();
  ASSERT_EQ(messages.size(), 1u) << describe(messages);
  EXPECT_EQ(messages[0], JsonValue({{"type", "reloadCampus"}}));
}

// The handler takes only the relay's envelope {url: text, message} as naming a sender; anything
// else reads as a null message from no address, which the client ignores.
TEST_F(PageScriptTest, OnlyAnEnvelopeWithATextAddressNamesASender) {
  load();
  struct Case {
    const char* envelope;  // a JavaScript expression
    const char* message;   // JSON
    const char* sender;
  };
  // Only a url that is a text names a sender. The message member is taken as it is, a missing
  // message reads as null, and extra members are ignored. Arrays, JSON texts, null and undefined
  // give a null message with no sender.
  const Case cases[] = {
      {"({url: 'https://campus.example/x?y=1', message: {type: 'copy', text: 'a'}})",
       R"({"type": "copy", "text": "a"})", "https://campus.example/x?y=1"},
      {"({url: 'https://campus.example/', message: 'just text', extra: 1})", R"("just text")",
       "https://campus.example/"},
      {"({url: 'https://campus.example/'})", "null", "https://campus.example/"},
      {"({message: {type: 'reloadCampus'}})", "null", ""},
      {"({url: 42, message: {type: 'reloadCampus'}})", "null", ""},
      {"({url: ['https://campus.example/'], message: {type: 'reloadCampus'}})", "null", ""},
      {"(['https://campus.example/', {type: 'reloadCampus'}])", "null", ""},
      {"'{\"url\": \"https://campus.example/\"}'", "null", ""},
      {"null", "null", ""},
      {"undefined", "null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.envelope);
    // evaluate hands over the raw JSCValue, the same form the handler receives, rather than
    // converted JSON.
    const RelayedMessage relayed =
        unwrapRelayedMessage(evaluate(std::string("return ") + c.envelope + ";").get());
    EXPECT_EQ(relayed.message, JsonValue::parse(c.message));
    EXPECT_EQ(relayed.senderUrl, c.sender);
  }
  // A missing value reads as a null message with an empty sender.
  const RelayedMessage nothing = unwrapRelayedMessage(nullptr);
  EXPECT_TRUE(nothing.message.is_null());
  EXPECT_EQ(nothing.senderUrl, "");
}

// A patch can only carry its own members: nothing from a prototype, whatever the page builds.
TEST_F(PageScriptTest, APatchCarriesOnlyItsOwnMembers) {
  load();
  // JSON.parse makes "__proto__" an own member holding roomID. The literal and Object.create
  // instead put roomID on the prototype. None of the three patches may carry roomID at its top
  // level.
  run(R"(
    window.__nativeBridge.updateNativePrefs(
        JSON.parse('{"__proto__": {"roomID": "Evil"}, "startupMode": "mini"}'));
    window.__nativeBridge.updateNativePrefs({__proto__: {roomID: 'Evil'}});
    window.__nativeBridge.updateNativePrefs(Object.create({roomID: 'Evil'}));
    return null;)");
  const std::vector<JsonValue> messages = takeMessages();
  ASSERT_EQ(messages.size(), 3u) << describe(messages);
  for (const JsonValue& message : messages) {
    ASSERT_TRUE(message.contains("patch")) << describe(message);
    EXPECT_FALSE(message["patch"].contains("roomID")) << describe(message);
  }
  // The first patch's own startupMode still gets through.
  EXPECT_EQ(messages[0]["patch"].value("startupMode", ""), "mini");
}

}  // namespace
}  // namespace tilewick
