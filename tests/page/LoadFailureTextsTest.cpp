/*
 * Checks the texts of the error overlay when a load fails. Each failure kind gets its own message,
 * the HTTP status is written into the server-error text, and certificate failures name the host
 * and the reason. Failures arrive through onProvisionalLoadFailed after host.loadCampus has
 * started a load, and the overlay adds the address of that load under the message. loadFailureText
 * on its own gives the message without that address line.
 */
#include "page/LoadFailureTexts.h"
#include "page/PageLoadFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tilewick {
namespace {

// The texts as the error overlay shows them, each followed by the address of the failed load.
using LoadFailureTextsTest = PageLoadFixture;

TEST_F(LoadFailureTextsTest, EachFailureKindHasItsOwnMessage) {
  struct Case {
    LoadFailure failure;
    const char* expected;
  };
  // The text follows the kind, not the code: code 1 appears for two kinds with two different
  // messages. Only the server-error case carries a status, 503, and its text repeats that number.
  const Case cases[] = {
      {{kLoadTimedOutCode, "The request timed out.", LoadFailureKind::TimedOut},
       "连接超时：服务器没有及时回应。"},
      {{1, "Could not connect", LoadFailureKind::CannotConnect},
       "无法连接到服务器，请检查网络连接和服务器地址。"},
      {{103, "Not allowed to use restricted network port", LoadFailureKind::AddressNotAllowed},
       "这个地址不允许访问（端口或协议被禁止），请换一个服务器地址。"},
      {{102, "Frame load interrupted", LoadFailureKind::ServerError, 503},
       "服务器出错（HTTP 503），请稍后重试。"},
      {{1, "Connection terminated unexpectedly", LoadFailureKind::CutOff},
       "服务器的回应中途中断，页面没有完整载入。"},
      {{42, "Something else", LoadFailureKind::Other}, "页面载入失败，请重试。"},
  };
  for (const Case& c : cases) {
    // Each case starts a new load, so the address line names that load with its query.
    host.loadCampus(*Url::parse("https://custom.example/?room=main"));
    // The failure is reported after the load has started, as a provisional load failure.
    view->events.onProvisionalLoadFailed(c.failure);
    EXPECT_TRUE(view->errorOverlayVisible);
    EXPECT_EQ(view->errorMessage,
              std::string(c.expected) + "\n当前地址：https://custom.example/?room=main");
  }
}

TEST_F(LoadFailureTextsTest, ACertificateFailureNamesTheHostAndTheReason) {
  struct Case {
    std::optional<std::string> url;
    CertificateProblem problem;
    const char* expected;
  };
  // The host is written in lowercase without the port, and an IP address stays as it is. When the
  // address is missing or does not parse, the sentence leaves the host out rather than failing.
  const Case cases[] = {
      {"https://custom.example/?room=main", CertificateProblem::UnknownIssuer,
       "服务器 custom.example 的安全证书无效：证书不是由受信任的机构签发的。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Expired,
       "服务器 custom.example 的安全证书无效：证书已过期。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::NotYetValid,
       "服务器 custom.example 的安全证书无效：证书尚未生效。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::WrongHost,
       "服务器 custom.example 的安全证书无效：证书不属于这个地址。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Revoked,
       "服务器 custom.example 的安全证书无效：证书已被吊销。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Insecure,
       "服务器 custom.example 的安全证书无效：证书使用了不安全的算法。连接不安全，已停止载入。"},
      {"https://custom.example/", CertificateProblem::Other,
       "服务器 custom.example 的安全证书无效：证书无法验证。连接不安全，已停止载入。"},
      // The host as the member would type it; the port is not part of the name.
      {"https://Custom.Example:8443/", CertificateProblem::Expired,
       "服务器 custom.example 的安全证书无效：证书已过期。连接不安全，已停止载入。"},
      {"https://127.0.0.1:27816/?room=main", CertificateProblem::UnknownIssuer,
       "服务器 127.0.0.1 的安全证书无效：证书不是由受信任的机构签发的。连接不安全，已停止载入。"},
      // Without an address the engine named, the text still says what went wrong.
      {std::nullopt, CertificateProblem::Revoked,
       "服务器的安全证书无效：证书已被吊销。连接不安全，已停止载入。"},
      {"not an address", CertificateProblem::Other,
       "服务器的安全证书无效：证书无法验证。连接不安全，已停止载入。"},
  };
  for (const Case& c : cases) {
    // loadFailureText gives the message alone; only the overlay adds the address line.
    EXPECT_EQ(loadFailureText(certificateFailure(c.url, c.problem)), c.expected)
        << c.url.value_or("(no address)");
  }

  // On the cover, the address of the load follows as for every failure.
  host.loadCampus(*Url::parse("https://custom.example/?room=main"));
  // The failure's address and the load's address are the same here, and the overlay's line shows
  // it with its query.
  view->events.onProvisionalLoadFailed(
      certificateFailure("https://custom.example/?room=main", CertificateProblem::Expired));
  EXPECT_TRUE(view->errorOverlayVisible);
  EXPECT_EQ(view->errorMessage,
            "服务器 custom.example 的安全证书无效：证书已过期。连接不安全，已停止载入。"
            "\n当前地址：https://custom.example/?room=main");
}

}  // namespace
}  // namespace tilewick
