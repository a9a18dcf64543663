/*
 * Carries the authorizer's measurements of the sealed build as a plain aggregate: the root's path,
 * owner and mode, yes-or-no findings over every entry, eight item paths and ten digests. fields()
 * lists each member once under its own name, and operator== defers to recordsEqual. No member has
 * a default initialiser, so a seal built by hand should be value-initialised, as with
 * MacUiQaCandidateSeal{}; otherwise its numbers and flags start indeterminate.
 */
#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>

namespace orv::uiqa {

// What the authorizer measured on the sealed copy of the build under test: its root directory, the
// safety of every entry beneath it, the paths of the sealed items and the digests over them. Facts only;
// the validator's seal checks compare them with the fixed paths and the candidate.
struct MacUiQaCandidateSeal {
  std::string rootPath;
  // Only 0 passes the seal checks.
  int64_t uid;
  // Compared whole with 0555: 0755 fails, and so would a value that kept file-type bits beside the
  // permission bits.
  int64_t permissions;
  // Judged apart from isSymbolicLink. If both are reported true, only
  // candidate_seal_root_symlink_forbidden results.
  bool isDirectory;
  bool isSymbolicLink;
  // Polarity follows the name: the all... members and ancestorsSafe must be true, and every
  // contains... member must be false.
  bool allEntriesRootOwned;
  bool containsWritableEntry;
  bool allSymbolicLinksConfined;
  // Each of the eight item paths must equal its fixed sealed path as whole text, and each has its
  // own code.
  std::string launchGraphManifestPath;
  // Seal digests are only compared for equality with the candidate's same-named digest; their form
  // is not judged.
  std::string launchGraphManifestSha256;
  std::string appBundlePath;
  std::string appBundleTreeSha256;
  std::string xctestrunPath;
  std::string xctestrunSha256;
  std::string xctestrunSemanticSha256;
  std::string runnerBundlePath;
  std::string runnerBundleTreeSha256;
  std::string runnerExecutablePath;
  std::string runnerExecutableSha256;
  std::string testBundlePath;
  std::string testBundleTreeSha256;
  std::string testExecutablePath;
  std::string testExecutableSha256;
  bool containsExtendedAcl;
  bool containsSpecialModeBits;
  bool containsMultiplyLinkedFile;
  bool containsSpecialFile;
  bool containsExtendedAttributes;
  bool containsUnexpectedFileFlags;
  bool ancestorsSafe;
  std::string testProductsPath;
  std::string testProductsTreeSha256;
  // Has no path member of its own, yet it is still one of the ten digests compared with the
  // candidate.
  std::string machOLaunchGraphSha256;

  static constexpr auto fields() {
    using R = MacUiQaCandidateSeal;
    return std::tuple{field("rootPath", &R::rootPath),
                      field("uid", &R::uid),
                      field("permissions", &R::permissions),
                      field("isDirectory", &R::isDirectory),
                      field("isSymbolicLink", &R::isSymbolicLink),
                      field("allEntriesRootOwned", &R::allEntriesRootOwned),
                      field("containsWritableEntry", &R::containsWritableEntry),
                      field("allSymbolicLinksConfined", &R::allSymbolicLinksConfined),
                      field("launchGraphManifestPath", &R::launchGraphManifestPath),
                      field("launchGraphManifestSha256", &R::launchGraphManifestSha256),
                      field("appBundlePath", &R::appBundlePath),
                      field("appBundleTreeSha256", &R::appBundleTreeSha256),
                      field("xctestrunPath", &R::xctestrunPath),
                      field("xctestrunSha256", &R::xctestrunSha256),
                      field("xctestrunSemanticSha256", &R::xctestrunSemanticSha256),
                      field("runnerBundlePath", &R::runnerBundlePath),
                      field("runnerBundleTreeSha256", &R::runnerBundleTreeSha256),
                      field("runnerExecutablePath", &R::runnerExecutablePath),
                      field("runnerExecutableSha256", &R::runnerExecutableSha256),
                      field("testBundlePath", &R::testBundlePath),
                      field("testBundleTreeSha256", &R::testBundleTreeSha256),
                      field("testExecutablePath", &R::testExecutablePath),
                      field("testExecutableSha256", &R::testExecutableSha256),
                      field("containsExtendedAcl", &R::containsExtendedAcl),
                      field("containsSpecialModeBits", &R::containsSpecialModeBits),
                      field("containsMultiplyLinkedFile", &R::containsMultiplyLinkedFile),
                      field("containsSpecialFile", &R::containsSpecialFile),
                      field("containsExtendedAttributes", &R::containsExtendedAttributes),
                      field("containsUnexpectedFileFlags", &R::containsUnexpectedFileFlags),
                      field("ancestorsSafe", &R::ancestorsSafe),
                      field("testProductsPath", &R::testProductsPath),
                      field("testProductsTreeSha256", &R::testProductsTreeSha256),
                      field("machOLaunchGraphSha256", &R::machOLaunchGraphSha256)};
  }
  friend bool operator==(const MacUiQaCandidateSeal& a, const MacUiQaCandidateSeal& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
