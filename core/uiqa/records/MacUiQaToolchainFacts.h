#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>

namespace orv::uiqa {

// What the measurer found on the developer toolchain the authorizer runs: where it lies, the digests of
// the build tool and of the whole tree, and the safety of every entry. Facts only; the toolchain checks
// judge them. A record comes only from its JSON form (decodeRecord); after that every field can be set.
class MacUiQaToolchainFacts {
 public:
  std::string developerRootPath;
  std::string developerDirPath;
  std::string xcodebuildPath;
  std::string xcodebuildSha256;
  std::string toolchainTreeSha256;
  int64_t uid{};
  bool rootIsSymbolicLink{};
  bool allEntriesRootOwned{};
  bool allSymbolicLinksConfined{};
  bool containsWritableEntry{};
  bool containsExtendedAcl{};
  bool containsSpecialModeBits{};
  bool containsMultiplyLinkedFile{};
  bool containsSpecialFile{};
  bool containsForbiddenExtendedAttributes{};
  bool containsUnexpectedFileFlags{};
  bool ancestorsSafe{};
  bool codeSignatureValid{};

  static constexpr auto fields() {
    using R = MacUiQaToolchainFacts;
    return std::tuple{field("developerRootPath", &R::developerRootPath),
                      field("developerDirPath", &R::developerDirPath),
                      field("xcodebuildPath", &R::xcodebuildPath),
                      field("xcodebuildSha256", &R::xcodebuildSha256),
                      field("toolchainTreeSha256", &R::toolchainTreeSha256),
                      field("uid", &R::uid),
                      field("rootIsSymbolicLink", &R::rootIsSymbolicLink),
                      field("allEntriesRootOwned", &R::allEntriesRootOwned),
                      field("allSymbolicLinksConfined", &R::allSymbolicLinksConfined),
                      field("containsWritableEntry", &R::containsWritableEntry),
                      field("containsExtendedAcl", &R::containsExtendedAcl),
                      field("containsSpecialModeBits", &R::containsSpecialModeBits),
                      field("containsMultiplyLinkedFile", &R::containsMultiplyLinkedFile),
                      field("containsSpecialFile", &R::containsSpecialFile),
                      field("containsForbiddenExtendedAttributes", &R::containsForbiddenExtendedAttributes),
                      field("containsUnexpectedFileFlags", &R::containsUnexpectedFileFlags),
                      field("ancestorsSafe", &R::ancestorsSafe),
                      field("codeSignatureValid", &R::codeSignatureValid)};
  }
  friend bool operator==(const MacUiQaToolchainFacts& a, const MacUiQaToolchainFacts& b) { return recordsEqual(a, b); }

 private:
  // Only the JSON reader makes one.
  MacUiQaToolchainFacts() = default;
  friend struct MacUiQaRecordAccess;
};

}  // namespace orv::uiqa
