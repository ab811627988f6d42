// The relay's envelope as the handler receives it: only {url: text, message} names a sender.

#include "platform/gtk/GObjectHandles.h"
#include "platform/gtk/PageMessageRelay.h"

#include <gtest/gtest.h>

#include <string>

namespace tilewick {
namespace {

TEST(PageMessageRelayTest, OnlyAnEnvelopeWithATextAddressNamesASender) {
  struct Case {
    const char* envelope;  // a JavaScript expression
    const char* message;   // JSON
    const char* sender;
  };
  // Only an object with a string url gives a sender. Its message is copied as JSON, with null when
  // absent, and extra properties are ignored. Without such a url the message is dropped too. A
  // number, an object with toString, an array, a JSON string, null and undefined all yield
  // nothing.
  const Case cases[] = {
      {"({url: 'https://campus.example/x?y=1', message: {type: 'copy', text: 'a'}})",
       R"({"type": "copy", "text": "a"})", "https://campus.example/x?y=1"},
      {"({url: 'https://campus.example/', message: 'just text', extra: 1})", R"("just text")",
       "https://campus.example/"},
      {"({url: 'https://campus.example/'})", "null", "https://campus.example/"},
      {"({message: {type: 'reloadCampus'}})", "null", ""},
      {"({url: 42, message: {type: 'reloadCampus'}})", "null", ""},
      {"({url: {toString() { return 'https://campus.example/'; }}, message: {}})", "null", ""},
      {"(['https://campus.example/', {type: 'reloadCampus'}])", "null", ""},
      {"'{\"url\": \"https://campus.example/\"}'", "null", ""},
      {"null", "null", ""},
      {"undefined", "null", ""},
  };
  // adopt takes ownership of the new context, which is released when the test ends.
  auto context = GObjectRef<JSCContext>::adopt(jsc_context_new());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.envelope);
    // A length of -1 means the script is a null-terminated string.
    auto envelope = GObjectRef<JSCValue>::adopt(jsc_context_evaluate(context.get(), c.envelope, -1));
    // Even "null" and "undefined" evaluate to a value, so a null pointer here means evaluation
    // failed.
    ASSERT_TRUE(envelope);
    const RelayedMessage relayed = unwrapRelayedMessage(envelope.get());
    EXPECT_EQ(relayed.message, JsonValue::parse(c.message));
    EXPECT_EQ(relayed.senderUrl, c.sender);
  }
  // A missing envelope is handled like an invalid one: null message, empty sender.
  const RelayedMessage nothing = unwrapRelayedMessage(nullptr);
  EXPECT_TRUE(nothing.message.is_null());
  EXPECT_EQ(nothing.senderUrl, "");
}

}  // namespace
}  // namespace tilewick
