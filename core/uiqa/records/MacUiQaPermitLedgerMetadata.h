#pragma once

#include "core/uiqa/records/MacUiQaFileMetadataFields.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>

namespace orv::uiqa {

// What the authorizer measured on the consumed-permit ledger directory itself. Facts only; the
// validator's ledger checks judge them.
struct MacUiQaPermitLedgerMetadata {
  int64_t uid;
  int64_t permissions;
  bool isDirectory;
  bool isSymbolicLink;
  bool hasExtendedAcl;
  bool hasSpecialModeBits;
  bool hasMultipleHardLinks;
  bool hasExtendedAttributes;
  bool hasUnexpectedFileFlags;
  bool ancestorsSafe;

  static constexpr auto fields() {
    return fileMetadataFields("isDirectory", &MacUiQaPermitLedgerMetadata::isDirectory);
  }
  friend bool operator==(const MacUiQaPermitLedgerMetadata& a, const MacUiQaPermitLedgerMetadata& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
