/*
 * Translates the engine's GError load failures and refused TLS certificates into the core's
 * LoadFailure, choosing a failure kind from the error's domain and code. Cancellation is tested
 * first, so a replaced load is never reported as another kind, and a navigation interrupted by a
 * policy change is read again as a server error or a download, depending on whether the client
 * refused a response during that load.
 */
#include "platform/gtk/web/LoadErrorConversion.h"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>

namespace tilewick {
namespace {

bool isIoError(const GError* error, GIOErrorEnum code) {
  return error->domain == G_IO_ERROR && error->code == code;
}

// The engine passes the network library's errors on with their own domains.
LoadFailureKind failureKind(const GError* error) {
  if (isLoadCancellation(error)) return LoadFailureKind::Cancelled;
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) {
    return LoadFailureKind::AddressNotAllowed;
  }
  if (error->domain == WEBKIT_NETWORK_ERROR &&
      error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
    return LoadFailureKind::AddressNotAllowed;
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadFailureKind::CannotConnect;
  if (isIoError(error, G_IO_ERROR_TIMED_OUT)) return LoadFailureKind::TimedOut;
  // Refused, unreachable and unknown hosts all mean no connection was made; these loops compare
  // codes only within the I/O error domain.
  for (GIOErrorEnum code : {G_IO_ERROR_CONNECTION_REFUSED, G_IO_ERROR_HOST_UNREACHABLE,
                            G_IO_ERROR_NETWORK_UNREACHABLE, G_IO_ERROR_HOST_NOT_FOUND}) {
    if (isIoError(error, code)) return LoadFailureKind::CannotConnect;
  }
  // These codes mean the connection opened but ended before the answer was complete.
  for (GIOErrorEnum code : {G_IO_ERROR_PARTIAL_INPUT, G_IO_ERROR_CONNECTION_CLOSED,
                            G_IO_ERROR_BROKEN_PIPE}) {
    if (isIoError(error, code)) return LoadFailureKind::CutOff;
  }
  return LoadFailureKind::Other;
}

// When the certificate has several faults, the member is told the first that applies.
CertificateProblem certificateProblem(GTlsCertificateFlags errors) {
  // The array's order is the priority: with EXPIRED and BAD_IDENTITY both set, the loop returns
  // Expired.
  constexpr std::pair<GTlsCertificateFlags, CertificateProblem> order[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::UnknownIssuer},
      {G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::Expired},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::NotYetValid},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::WrongHost},
      {G_TLS_CERTIFICATE_REVOKED, CertificateProblem::Revoked},
      {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::Insecure},
  };
  for (const auto& [flag, problem] : order) {
    if (errors & flag) return problem;
  }
  return CertificateProblem::Other;
}

}  // namespace

bool isLoadCancellation(const GError* error) {
  return error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
}

LoadFailure loadFailureFrom(const GError* error, const char* uri,
                            std::optional<int> refusedResponseStatus) {
  // The error's code and message come through for every kind, and a null message becomes empty
  // text.
  LoadFailure failure{error->code, error->message ? error->message : "", failureKind(error)};
  if (uri && *uri) failure.url = uri;
  if (error->domain != WEBKIT_POLICY_ERROR ||
      error->code != WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    return failure;
  }
  // The engine stops a navigation this way when the client refused the document's answer
  // (the view's response policy), and when the answer became a download (an attachment).
  if (refusedResponseStatus) {
    failure.kind = LoadFailureKind::ServerError;
    failure.httpStatus = *refusedResponseStatus;
  } else {
    failure.kind = LoadFailureKind::BecameDownload;
  }
  return failure;
}

LoadFailure certificateFailureFrom(const char* failingUri, GTlsCertificateFlags errors) {
  // No engine error exists here, so the code keeps LoadFailure's default and the description is
  // fixed text.
  LoadFailure failure;
  failure.description = "The server's TLS certificate was not accepted.";
  failure.kind = LoadFailureKind::CertificateRejected;
  if (failingUri && *failingUri) failure.url = std::string(failingUri);
  failure.certificateProblem = certificateProblem(errors);
  return failure;
}

}  // namespace tilewick
