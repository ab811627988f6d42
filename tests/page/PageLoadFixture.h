/*
 * Test fixture that builds the host's web view but starts no load, so tests decide when and how
 * loads begin and fail. Its helpers feed provisional load failures into the view's events, either
 * as a bare code and description or as a typed failure kind with an HTTP status. loadsOf counts
 * the view's recorded loads by address prefix.
 */
#pragma once

#include "fake/FakePlatform.h"
#include "page/CampusWebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace tilewick {

// The page host with its web view built and no load started yet: for loads, their failures and
// what the view lets through.
class PageLoadFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDefault = "https://campus.example.test";
  static constexpr const char* kFallback = "https://campus-fallback.example.dev";

  void SetUp() override {
    host.buildWebView();
    view = platform.webViews.back();
  }
  // This form sets only the code and description, so the failure keeps the default kind of
  // LoadFailure.
  void fail(int code, const std::string& description = "Could not connect") {
    view->events.onProvisionalLoadFailed(LoadFailure{code, description});
  }
  // The code is fixed at 1 and the text is a fixed placeholder, so the host's reaction can depend
  // only on kind and status.
  void failWith(LoadFailureKind kind, int status = 0) {
    view->events.onProvisionalLoadFailed(LoadFailure{1, "engine text", kind, status});
  }
  // url may be nullopt, which covers a certificate failure that reports no address.
  static LoadFailure certificateFailure(std::optional<std::string> url,
                                        CertificateProblem problem) {
    LoadFailure failure;
    failure.description = "engine text";
    failure.kind = LoadFailureKind::CertificateRejected;
    failure.url = std::move(url);
    failure.certificateProblem = problem;
    return failure;
  }
  std::size_t loadsOf(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(
        view->loads.begin(), view->loads.end(),
        [&](const std::string& load) { return load.rfind(prefix, 0) == 0; }));
  }

  FakePlatform platform;
  // No version string is passed here, unlike the page host fixture.
  AppConfig config{platform.settings, {kDefault, kFallback}};
  CampusWebViewController host{platform, config};
  FakeWebView* view = nullptr;
};

}  // namespace tilewick
