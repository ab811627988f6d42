// Feeds random and mutated page messages to the page host's dispatcher over the in-memory port.
// Besides crashes and hangs (found by the sanitizers and libFuzzer itself) it checks that a
// malformed message, or one whose sending document or top document is not the campus, changes
// nothing at all.

#include "fake/FakePlatform.h"
#include "page/BridgeSnapshot.h"
#include "page/CampusWebViewController.h"
#include "base/UnicodeText.h"
#include "settings/ServerAddress.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace tilewick {
namespace {

const char* const kTypes[] = {"copy", "saveImage", "dragWindow", "zoomWindow", "setMiniMode",
                              "setAlwaysOnTop", "setActivityThresholds", "requestNativePrefs",
                              "updateNativePrefs", "resetMiniPosition",
                              "openAccessibilitySettings", "reloadCampus"};
const char* const kMembers[] = {"type", "text", "filename", "dataUrl", "enabled", "pinned",
                                "readingMin", "afkMin", "patch", "launchAtLogin", "startupMode",
                                "lastMiniPinned", "miniOpacity", "activityMonitorEnabled",
                                "roomID", "serverURL"};
constexpr char kSavedServer[] = "http://127.0.0.1:8123/";

// Addresses a message may name as its sending document or as the top document. Only the
// default and the fallback server are always the campus, the saved one only once it is saved;
// the rest never are: other hosts and ports, http under an https campus, opaque documents,
// addresses the parser cannot read.
enum class Campus { Always, WhenSaved, Never, Unknown };
struct Document {
  const char* url;
  Campus campus;
};
const Document kDocuments[] = {
    {"https://campus.example.test/?room=main", Campus::Always},
    {"https://campus-fallback.example.dev/x", Campus::Always},
    {"http://127.0.0.1:8123/", Campus::WhenSaved},
    // The https form of the saved http campus: its rule is the core's to state.
    {"https://127.0.0.1:8123/", Campus::Unknown},
    {"https://elsewhere.example/", Campus::Never},
    {"http://campus.example.test/", Campus::Never},
    {"https://campus.example.test:8443/", Campus::Never},
    {"https://campus.example.test.elsewhere.example/", Campus::Never},
    {"http://127.0.0.1:8124/", Campus::Never},
    {"http://127.0.0.2:8123/", Campus::Never},
    {"", Campus::Never},
    {"about:blank", Campus::Never},
    {"about:srcdoc", Campus::Never},
    {"data:text/html,<p>x</p>", Campus::Never},
    {"https://campus.example.test%zz/", Campus::Never},
    {"not an address", Campus::Never},
};

// Whether the document surely is not the campus (a random address is left undecided).
bool surelyForeign(const Document& document, bool serverSaved) {
  switch (document.campus) {
    case Campus::Always: return false;
    case Campus::WhenSaved: return !serverSaved;
    case Campus::Never: return true;
    case Campus::Unknown: return false;
  }
  return false;
}

// The sending document is chosen apart from the top document: the same, another listed one, or
// bytes of the fuzzer's own.
Document sender(FuzzedDataProvider& input, const Document& topDocument, std::string& storage) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: return topDocument;
    case 1: return input.PickValueInArray(kDocuments);
    default:
      storage = input.ConsumeRandomLengthString(48);
      return Document{storage.c_str(), Campus::Unknown};
  }
}

std::string text(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return input.PickValueInArray(kTypes);
    case 1: return input.PickValueInArray(kMembers);
    case 2: return "data:image/png;base64," + input.ConsumeRandomLengthString(64);
    default: return input.ConsumeRandomLengthString(32);
  }
}

JsonValue value(FuzzedDataProvider& input, int depth) {
  switch (input.ConsumeIntegralInRange(0, depth > 0 ? 8 : 6)) {
    case 0: return nullptr;
    case 1: return input.ConsumeBool();
    case 2: return input.ConsumeIntegral<std::int64_t>();
    case 3: return input.ConsumeFloatingPoint<double>();
    case 4: return input.PickValueInArray({std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(), -0.0, 0.5, 100.0});
    case 5:
    case 6: return text(input);
    case 7: {
      JsonValue list = JsonValue::array();
      for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) list.push_back(value(input, depth - 1));
      return list;
    }
    default: {
      JsonValue object = JsonValue::object();
      for (int n = input.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        object[input.ConsumeBool() ? input.PickValueInArray(kMembers) : input.ConsumeRandomLengthString(8)] =
            value(input, depth - 1);
      }
      if (input.ConsumeBool()) object["type"] = input.PickValueInArray(kTypes);
      return object;
    }
  }
}

bool isKnownType(const std::string& type) {
  for (const char* known : kTypes) {
    if (type == known) return true;
  }
  return false;
}

// Messages the dispatcher must drop without a trace.
bool isMalformed(const std::string& handler, bool foreignDocument, bool foreignSender,
                 const JsonValue& body) {
  if (handler != "nativeApp" || foreignDocument || foreignSender) return true;
  if (!body.is_object()) return true;
  auto type = textMember(body, "type");
  if (!type || !isKnownType(*type)) return true;
  if (*type == "copy") return !textMember(body, "text");
  if (*type == "saveImage") return !textMember(body, "filename") || !textMember(body, "dataUrl");
  if (*type == "updateNativePrefs") return objectMember(body, "patch") == nullptr;
  return false;
}

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// An input that is a JSON text is one message the campus page posts, as written, several times
// over (the seeds hold the known bad cases: an oversized server text, a "__proto__" patch,
// bursts of save requests). Whatever it says, the saved server stays one that can be loaded,
// and no more than one save dialog is ever open. Before that, the same message sent by each
// document that is not the campus, in the campus's top document or as the top document,
// changes nothing.
int postJsonMessage(const std::uint8_t* data, std::size_t size) {
  JsonValue body = JsonValue::parse(std::string(data, data + size), nullptr, false);
  if (body.is_discarded()) return 0;
  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", "https://campus-fallback.example.dev"}};
  CampusWebViewController host{platform, config};
  host.buildWebView();
  FakeWindow window;
  host.attachToWindow(window);
  FakeWebView& view = *platform.webViews.back();
  view.events.onLoadFinished();
  const char* const campus = kDocuments[0].url;
  const BridgeSnapshot before = BridgeSnapshot::take(platform, host, window, 0);
  for (const Document& foreign : kDocuments) {
    if (foreign.campus != Campus::Never) continue;
    view.events.onScriptMessage(ScriptMessage{"nativeApp", body, campus, foreign.url});
    view.events.onScriptMessage(ScriptMessage{"nativeApp", body, foreign.url, campus});
  }
  check(BridgeSnapshot::take(platform, host, window, 0) == before,
        "a message from a document that is not the campus changed the state");
  for (int repeat = 0; repeat < 3; ++repeat) {
    view.events.onScriptMessage(ScriptMessage{"nativeApp", body, campus, campus});
  }
  check(platform.dialogsFake.saveDialogs.size() <= 1, "more than one save dialog at once");
  const std::string server = config.serverURL();
  check(server.size() <= kMaximumServerURLLength, "an oversized server was saved");
  const auto parsed = Url::parse(server);
  const std::string scheme = parsed && parsed->scheme() ? asciiLowercase(*parsed->scheme()) : "";
  check(server == config.defaultServerURL() || scheme == "http" || scheme == "https",
        "a server that is no web address was saved");
  check(config.roomID() != "Evil", "a key from outside the patch's own members was applied");
  return 0;
}

}  // namespace
}  // namespace tilewick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tilewick;
  if (size > 0 && data[0] == '{') return postJsonMessage(data, size);
  FuzzedDataProvider input(data, size);
  FakePlatform platform;
  AppConfig config{platform.settings, {"https://campus.example.test", "https://campus-fallback.example.dev"}};
  const bool serverSaved = input.ConsumeBool();
  if (serverSaved) config.setServerURL(kSavedServer);
  CampusWebViewController host{platform, config};
  std::size_t callbacks = 0;
  host.onMiniModeRequested = [&](bool, bool) { ++callbacks; };
  host.onAlwaysOnTopRequested = [&](bool) { ++callbacks; };
  host.onResetMiniRequested = [&] { ++callbacks; };
  host.onMiniOpacityChanged = [&] { ++callbacks; };
  host.buildWebView();
  FakeWindow window;
  if (input.ConsumeBool()) host.attachToWindow(window);
  FakeWebView& view = *platform.webViews.back();
  view.primaryButtonHeld = input.ConsumeBool();
  if (input.ConsumeBool()) view.events.onLoadFinished();

  for (int messages = input.ConsumeIntegralInRange(1, 4); messages > 0 && input.remaining_bytes() > 0;
       --messages) {
    const std::string handler = input.ConsumeProbability<float>() < 0.05f ? "other" : "nativeApp";
    const Document& document = input.PickValueInArray(kDocuments);
    std::string senderStorage;
    const Document from = sender(input, document, senderStorage);
    // Either a JSON text the fuzzer mutates directly, or a value built from its bytes.
    JsonValue body;
    if (input.ConsumeBool()) {
      body = JsonValue::parse(input.ConsumeRandomLengthString(256), nullptr, false);
      if (body.is_discarded()) body = nullptr;
    } else {
      body = value(input, 3);
    }
    const bool malformed = isMalformed(handler, surelyForeign(document, serverSaved),
                                       surelyForeign(from, serverSaved), body);
    const BridgeSnapshot before = BridgeSnapshot::take(platform, host, window, callbacks);
    view.events.onScriptMessage(ScriptMessage{handler, body, document.url, from.url});
    if (malformed && !(BridgeSnapshot::take(platform, host, window, callbacks) == before)) {
      std::fprintf(stderr, "a malformed message changed the state: %s (top document \"%s\", sender \"%s\")\n",
                   body.dump(-1, ' ', false, JsonValue::error_handler_t::replace).c_str(),
                   document.url, from.url);
      std::abort();
    }
    if (platform.dialogsFake.pendingSave) platform.dialogsFake.answerSave("/home/user/Pictures/out.png");
  }
  return 0;
}
