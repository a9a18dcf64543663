#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// What the authorizer measured about one of its root-owned files (its executable, launch-daemon property
// list, approval public key, candidate approval). `permissions` holds the mode bits as a plain number
// (0o755 is 493).
// Built from all 12 fields in field order.
struct MacUiQaAuthorizerFacts {
  std::string path;
  std::string sha256;
  bool isRootOwned;
  int64_t permissions;
  bool isRegularFile;
  bool isSymbolicLink;
  bool hasExtendedAcl;
  bool hasSpecialModeBits;
  bool hasMultipleHardLinks;
  bool hasExtendedAttributes;
  bool hasUnexpectedFileFlags;
  bool ancestorsSafe;

  static constexpr auto fields() {
    return std::tuple{field("path", &MacUiQaAuthorizerFacts::path),
                      field("sha256", &MacUiQaAuthorizerFacts::sha256),
                      field("isRootOwned", &MacUiQaAuthorizerFacts::isRootOwned),
                      field("permissions", &MacUiQaAuthorizerFacts::permissions),
                      field("isRegularFile", &MacUiQaAuthorizerFacts::isRegularFile),
                      field("isSymbolicLink", &MacUiQaAuthorizerFacts::isSymbolicLink),
                      field("hasExtendedAcl", &MacUiQaAuthorizerFacts::hasExtendedAcl),
                      field("hasSpecialModeBits", &MacUiQaAuthorizerFacts::hasSpecialModeBits),
                      field("hasMultipleHardLinks", &MacUiQaAuthorizerFacts::hasMultipleHardLinks),
                      field("hasExtendedAttributes", &MacUiQaAuthorizerFacts::hasExtendedAttributes),
                      field("hasUnexpectedFileFlags", &MacUiQaAuthorizerFacts::hasUnexpectedFileFlags),
                      field("ancestorsSafe", &MacUiQaAuthorizerFacts::ancestorsSafe)};
  }
  friend bool operator==(const MacUiQaAuthorizerFacts& a, const MacUiQaAuthorizerFacts& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
