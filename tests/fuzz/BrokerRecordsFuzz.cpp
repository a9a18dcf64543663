// Every broker answer decoder over the same parsed value: each either decodes or throws
// JSONDecodingError.

#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ApprovalRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/BrokerJSONValue.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/KeychainTrustRecords.h"
#include "app/broker/ProofRecords.h"
#include "app/broker/ProxyRecords.h"
#include "app/broker/ServiceRecords.h"
#include "support/JSON.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// The fold runs one lambda per listed type, in order. Each lambda catches only JSONDecodingError,
// so any other exception escapes to the fuzzer and is reported.
template <typename... Records>
void decodeEach(const orv::JSON& value) {
  (
      [&value] {
        try {
          (void)Records::decode(value);
        } catch (const orv::JSONDecodingError&) {
        }
      }(),
      ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  JSON value;
  // Text that fails to parse never reaches the decoders; returning 0 just ends this input.
  try {
    value = parseJSON(fuzz::text(data, size));
  } catch (const JSONDecodingError&) {
    return 0;
  }
  // Every decoder sees the same parsed value, so one input exercises all of them.
  decodeEach<BrokerHealth, LocalPosture, OperatorStatus, OperatorSessionResponse, KeychainTrustStatusResponse,
             KeychainTrustRepairItemResult, LatestProofResponse, ConnectorsResponse, ConnectionsResponse,
             ConnectionHealth, CreatedMasterKeyResponse, BrokerAgentConnectResponse, MasterKeysResponse,
             ApprovalsResponse, AuditResponse, ProxyServicesResponse, ProxyProfilesResponse, BrokerJSONValue>(value);
  return 0;
}
