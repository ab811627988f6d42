/*
 * Checks how loadFailureFrom and certificateFailureFrom turn engine and network errors into a
 * LoadFailure. The kind follows the error's domain and code together. The code, the text and a
 * non-empty address are carried over. A load stopped by a policy change becomes a server error or
 * a download, depending on whether an HTTP status is given. A certificate with several fault flags
 * is reported for the first one in a fixed order, and isLoadCancellation must agree with the
 * Cancelled kind.
 */
#include "platform/gtk/web/LoadErrorConversion.h"

#include "platform/gtk/support/GObjectHandles.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace tilewick {
namespace {

// g_error_new_literal takes the message as it is, with no format expansion. The GErrorPtr takes
// ownership of the error.
GErrorPtr makeError(GQuark domain, int code) {
  return GErrorPtr(g_error_new_literal(domain, code, "the engine's text"));
}

// Each error the engine or the network library reports, by its domain and code: the same code
// in another domain means something else.
TEST(LoadErrorConversionTest, KindsFollowTheErrorsDomainAndCode) {
  struct Case {
    GQuark domain;
    int code;
    LoadFailureKind kind;
  };
  // Each of the last three codes would be Cancelled, TimedOut or CannotConnect in its own domain,
  // but it is paired with a foreign domain and must read as Other.
  const Case cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailureKind::Cancelled},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
       LoadFailureKind::AddressNotAllowed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL,
       LoadFailureKind::AddressNotAllowed},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailureKind::CannotConnect},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, LoadFailureKind::CannotConnect},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailureKind::TimedOut},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailureKind::CannotConnect},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailureKind::CannotConnect},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailureKind::CannotConnect},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, LoadFailureKind::CannotConnect},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, LoadFailureKind::CutOff},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, LoadFailureKind::CutOff},
      {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, LoadFailureKind::CutOff},
      {G_IO_ERROR, G_IO_ERROR_FAILED, LoadFailureKind::Other},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, LoadFailureKind::Other},
      {G_IO_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailureKind::Other},
      {WEBKIT_NETWORK_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailureKind::Other},
      {WEBKIT_POLICY_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailureKind::Other},
  };
  for (const Case& c : cases) {
    GErrorPtr error = makeError(c.domain, c.code);
    // With no address and no HTTP status, only the error decides the kind.
    const LoadFailure failure = loadFailureFrom(error.get(), nullptr, std::nullopt);
    EXPECT_EQ(failure.kind, c.kind) << g_quark_to_string(c.domain) << " " << c.code;
    // Cancellation holds exactly for the cases whose kind is Cancelled, and for no other domain or
    // code.
    EXPECT_EQ(isLoadCancellation(error.get()), c.kind == LoadFailureKind::Cancelled)
        << g_quark_to_string(c.domain) << " " << c.code;
  }
}

// The failure keeps the engine's code and text and names the address when the engine does. A
// load the engine stopped for a changed policy failed with the server's status when the client
// refused the document's answer, and became a download otherwise.
TEST(LoadErrorConversionTest, TheFailureCarriesTheErrorAndWhyThePolicyStoppedTheLoad) {
  GErrorPtr refused = makeError(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED);
  const LoadFailure failure = loadFailureFrom(refused.get(), "http://127.0.0.1:9/", std::nullopt);
  EXPECT_EQ(failure.code, G_IO_ERROR_CONNECTION_REFUSED);
  EXPECT_EQ(failure.description, "the engine's text");
  EXPECT_EQ(failure.url, "http://127.0.0.1:9/");
  // Without a status the failure carries 0.
  EXPECT_EQ(failure.httpStatus, 0);
  // An empty address is treated like no address at all.
  EXPECT_EQ(loadFailureFrom(refused.get(), "", std::nullopt).url, std::nullopt);
  // A status only changes the outcome for loads stopped by a policy change; a refused connection
  // stays CannotConnect even with 503.
  EXPECT_EQ(loadFailureFrom(refused.get(), nullptr, 503).kind, LoadFailureKind::CannotConnect)
      << "a refused answer says nothing about other failures";

  GErrorPtr interrupted = makeError(WEBKIT_POLICY_ERROR,
                                    WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  // The same policy error becomes ServerError with the status kept when a status is given.
  const LoadFailure serverError = loadFailureFrom(interrupted.get(), nullptr, 503);
  EXPECT_EQ(serverError.kind, LoadFailureKind::ServerError);
  EXPECT_EQ(serverError.httpStatus, 503);
  // Without a status it becomes BecameDownload, and httpStatus is 0.
  const LoadFailure download = loadFailureFrom(interrupted.get(), nullptr, std::nullopt);
  EXPECT_EQ(download.kind, LoadFailureKind::BecameDownload);
  EXPECT_EQ(download.httpStatus, 0);
}

// A certificate with several faults is rejected for the first of them that applies.
TEST(LoadErrorConversionTest, ACertificateIsRejectedForItsFirstFault) {
  struct Case {
    unsigned flags;
    CertificateProblem problem;
  };
  // The expected order is unknown issuer, expired, not yet valid, wrong host, revoked, insecure.
  // Each case pairs one flag with one that comes later. The generic flag and no flag at all both
  // read as Other.
  const Case cases[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::UnknownIssuer},
      {G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::Expired},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED | G_TLS_CERTIFICATE_BAD_IDENTITY,
       CertificateProblem::NotYetValid},
      {G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_REVOKED, CertificateProblem::WrongHost},
      {G_TLS_CERTIFICATE_REVOKED | G_TLS_CERTIFICATE_INSECURE, CertificateProblem::Revoked},
      {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::Insecure},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, CertificateProblem::Other},
      {0, CertificateProblem::Other},
  };
  for (const Case& c : cases) {
    // Combining the enum values with | yields an int, so the flags are kept as unsigned and cast
    // back here.
    const auto flags = static_cast<GTlsCertificateFlags>(c.flags);
    const LoadFailure failure = certificateFailureFrom("https://campus.example/", flags);
    EXPECT_EQ(failure.kind, LoadFailureKind::CertificateRejected) << c.flags;
    EXPECT_EQ(failure.certificateProblem, c.problem) << c.flags;
    EXPECT_EQ(failure.url, "https://campus.example/");
  }
  // A null address gives no url, while the certificate problem is still reported.
  EXPECT_EQ(certificateFailureFrom(nullptr, G_TLS_CERTIFICATE_EXPIRED).url, std::nullopt);
}

}  // namespace
}  // namespace tilewick
