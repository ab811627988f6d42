/*
 * Turns an engine load failure into the error overlay's text. loadFailureText picks one message
 * per failure kind. A certificate rejection goes through certificateRejectedText, which names the
 * host when the failed address parses with a non-empty host, and takes its reason from
 * certificateProblemText. Cancelled loads, loads that became downloads, and other failures share
 * the generic retry text.
 */
#include "page/LoadFailureTexts.h"

#include "base/MessageCatalogue.h"
#include "base/UnicodeText.h"
#include "base/Url.h"

#include <optional>

namespace tilewick {

// Only marked for translation here; callers pass it through tr() to get the member's words.
const char* const kWebProcessDiedText =
    translatable("页面进程接连意外退出（可能是内存不足），已停止自动重新载入。");

namespace {

std::string certificateProblemText(CertificateProblem problem) {
  switch (problem) {
    case CertificateProblem::UnknownIssuer:
      return tr("证书不是由受信任的机构签发的");
    case CertificateProblem::Expired:
      return tr("证书已过期");
    case CertificateProblem::NotYetValid:
      return tr("证书尚未生效");
    case CertificateProblem::WrongHost:
      return tr("证书不属于这个地址");
    case CertificateProblem::Revoked:
      return tr("证书已被吊销");
    case CertificateProblem::Insecure:
      return tr("证书使用了不安全的算法");
    // Other, like any value outside the listed cases, falls through to the generic "cannot be
    // verified" text after the switch.
    case CertificateProblem::Other:
      break;
  }
  return tr("证书无法验证");
}

// Names the server, so the member knows whose certificate to question.
std::string certificateRejectedText(const LoadFailure& failure) {
  // A failure without a URL, or with one that does not parse, has no host and gets the unnamed
  // form.
  const std::optional<Url> url = failure.url ? Url::parse(*failure.url) : std::nullopt;
  const bool named = url && url->host() && !url->host()->empty();
  const std::string problem = certificateProblemText(failure.certificateProblem);
  if (!named) return tr("服务器的安全证书无效：{1}。连接不安全，已停止载入。", {problem});
  // Translators: {1} is the server's host name, {2} one of the certificate problems above.
  return tr("服务器 {1} 的安全证书无效：{2}。连接不安全，已停止载入。",
            {asciiLowercase(*url->host()), problem});
}

}  // namespace

std::string loadFailureText(const LoadFailure& failure) {
  switch (failure.kind) {
    case LoadFailureKind::CertificateRejected:
      return certificateRejectedText(failure);
    case LoadFailureKind::TimedOut:
      return tr("连接超时：服务器没有及时回应。");
    case LoadFailureKind::CannotConnect:
      return tr("无法连接到服务器，请检查网络连接和服务器地址。");
    case LoadFailureKind::AddressNotAllowed:
      return tr("这个地址不允许访问（端口或协议被禁止），请换一个服务器地址。");
    case LoadFailureKind::ServerError:
      // The status is shown as a plain decimal number, for example 503 as "HTTP 503".
      return tr("服务器出错（HTTP {1}），请稍后重试。", {std::to_string(failure.httpStatus)});
    case LoadFailureKind::CutOff:
      return tr("服务器的回应中途中断，页面没有完整载入。");
    // These three kinds fall through to the generic retry text after the switch.
    case LoadFailureKind::Cancelled:
    case LoadFailureKind::BecameDownload:
    case LoadFailureKind::Other:
      break;
  }
  return tr("页面载入失败，请重试。");
}

}  // namespace tilewick
