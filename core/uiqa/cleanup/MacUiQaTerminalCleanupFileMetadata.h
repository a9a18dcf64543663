#pragma once

#include "core/uiqa/records/MacUiQaFileMetadataFields.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>

namespace orv::uiqa {

// What the authorizer measured on the file that holds the cleanup record. Facts only; the record checks
// accept a root-owned regular file of mode 0600 with nothing unusual about it or its ancestors. Laid out
// like the ledger directory's facts, with `isRegularFile` in place of `isDirectory`, so neither reads as
// the other. Built from all 10 fields in field order.
struct MacUiQaTerminalCleanupFileMetadata {
  int64_t uid;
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
    return fileMetadataFields("isRegularFile", &MacUiQaTerminalCleanupFileMetadata::isRegularFile);
  }
  friend bool operator==(const MacUiQaTerminalCleanupFileMetadata& a, const MacUiQaTerminalCleanupFileMetadata& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
