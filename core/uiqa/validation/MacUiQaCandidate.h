#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <string>

namespace orv::uiqa {

// The development build a UI test run is to exercise, as the authorizer finds it once sealed: which
// build, where its parts lie, the digests measured of each sealed part, the code-directory hash of the
// UI-test executable and the approval that covers it. All text and carried unchecked (all-empty is a
// record like any other); the validator, the approval checks and the cleanup contract judge it.
struct MacUiQaCandidate {
  std::string candidateId;
  std::string sourceSha;
  std::string bundlePath;
  std::string bundleIdentifier;
  std::string preparationReceiptSha256;
  std::string executableSha256;
  std::string infoPlistSha256;
  std::string harnessMode;
  std::string launchGraphManifestPath;
  std::string launchGraphManifestSha256;
  std::string xctestrunPath;
  std::string xctestrunSha256;
  std::string xctestrunSemanticSha256;
  std::string appBundleTreeSha256;
  std::string runnerBundleTreeSha256;
  std::string runnerExecutableSha256;
  std::string testBundleTreeSha256;
  std::string testExecutableSha256;
  std::string sourceTreeObject;
  std::string approvalId;
  std::string approvalPayloadSha256;
  std::string testProductsPath;
  std::string testProductsTreeSha256;
  std::string machOLaunchGraphSha256;
  std::string testExecutableCdHash;

  static constexpr auto fields() {
    using R = MacUiQaCandidate;
    return std::tuple{field("candidateId", &R::candidateId),
                      field("sourceSha", &R::sourceSha),
                      field("bundlePath", &R::bundlePath),
                      field("bundleIdentifier", &R::bundleIdentifier),
                      field("preparationReceiptSha256", &R::preparationReceiptSha256),
                      field("executableSha256", &R::executableSha256),
                      field("infoPlistSha256", &R::infoPlistSha256),
                      field("harnessMode", &R::harnessMode),
                      field("launchGraphManifestPath", &R::launchGraphManifestPath),
                      field("launchGraphManifestSha256", &R::launchGraphManifestSha256),
                      field("xctestrunPath", &R::xctestrunPath),
                      field("xctestrunSha256", &R::xctestrunSha256),
                      field("xctestrunSemanticSha256", &R::xctestrunSemanticSha256),
                      field("appBundleTreeSha256", &R::appBundleTreeSha256),
                      field("runnerBundleTreeSha256", &R::runnerBundleTreeSha256),
                      field("runnerExecutableSha256", &R::runnerExecutableSha256),
                      field("testBundleTreeSha256", &R::testBundleTreeSha256),
                      field("testExecutableSha256", &R::testExecutableSha256),
                      field("sourceTreeObject", &R::sourceTreeObject),
                      field("approvalId", &R::approvalId),
                      field("approvalPayloadSha256", &R::approvalPayloadSha256),
                      field("testProductsPath", &R::testProductsPath),
                      field("testProductsTreeSha256", &R::testProductsTreeSha256),
                      field("machOLaunchGraphSha256", &R::machOLaunchGraphSha256),
                      field("testExecutableCdHash", &R::testExecutableCdHash)};
  }
  friend bool operator==(const MacUiQaCandidate& a, const MacUiQaCandidate& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
