#pragma once

#include "core/uiqa/records/MacUiQaPermitLedgerMetadata.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>

namespace orv::uiqa {

// The authorizer's measurement of the consumed-permit ledger for the current run permit: the entry it
// looked up, whether that permit is consumed, what the entry is bound to, and the safety of the
// directory and its entries. Facts only; the schema id is read as written and judged by the validator.
struct MacUiQaPermitLedger {
  std::string schema;
  std::string path;
  MacUiQaPermitLedgerMetadata metadata;
  std::string permitId;
  std::string nonceSha256;
  bool consumed;
  std::string capabilityChannelBindingSha256;
  std::string runSessionId;
  int64_t runGeneration;
  bool allEntriesRootOwned;
  bool containsWritableEntry;
  bool containsExtendedAcl;
  bool containsSpecialModeBits;
  bool containsMultiplyLinkedFile;
  bool containsSpecialFile;
  bool containsSymbolicLink;
  bool ancestorsSafe;

  static constexpr auto fields() {
    using R = MacUiQaPermitLedger;
    return std::tuple{field("schema", &R::schema),
                      field("path", &R::path),
                      field("metadata", &R::metadata),
                      field("permitId", &R::permitId),
                      field("nonceSha256", &R::nonceSha256),
                      field("consumed", &R::consumed),
                      field("capabilityChannelBindingSha256", &R::capabilityChannelBindingSha256),
                      field("runSessionId", &R::runSessionId),
                      field("runGeneration", &R::runGeneration),
                      field("allEntriesRootOwned", &R::allEntriesRootOwned),
                      field("containsWritableEntry", &R::containsWritableEntry),
                      field("containsExtendedAcl", &R::containsExtendedAcl),
                      field("containsSpecialModeBits", &R::containsSpecialModeBits),
                      field("containsMultiplyLinkedFile", &R::containsMultiplyLinkedFile),
                      field("containsSpecialFile", &R::containsSpecialFile),
                      field("containsSymbolicLink", &R::containsSymbolicLink),
                      field("ancestorsSafe", &R::ancestorsSafe)};
  }
  friend bool operator==(const MacUiQaPermitLedger& a, const MacUiQaPermitLedger& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
