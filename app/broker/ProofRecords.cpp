/*
 * Decodes the broker's latest proof report: LatestProofResponse reads its optional proof through
 * LocalProofSummary::decode, which reads an optional results list through
 * LocalProofResult::decode.
 */
#include "app/broker/ProofRecords.h"
#include "support/JSON.h"

namespace orv {

LocalProofResult LocalProofResult::decode(const JSON& value) {
  return LocalProofResult{.name = json::requireString(value, "name"), .status = json::requireString(value, "status")};
}

LocalProofSummary LocalProofSummary::decode(const JSON& value) {
  // Absent results stay an empty optional, unlike an empty list.
  return LocalProofSummary{
      .ok = json::requireBool(value, "ok"),
      .results = json::optionalRecordArray<LocalProofResult>(value, "results"),
  };
}

LatestProofResponse LatestProofResponse::decode(const JSON& value) {
  return LatestProofResponse{
      .available = json::requireBool(value, "available"),
      .artifact = json::requireString(value, "artifact"),
      .proof = json::optionalRecord<LocalProofSummary>(value, "proof"),
  };
}

}  // namespace orv
