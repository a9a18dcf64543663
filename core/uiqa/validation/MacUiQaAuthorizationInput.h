#pragma once

#include "core/uiqa/records/MacUiQaAuthenticatedPeer.h"
#include "core/uiqa/records/MacUiQaAuthorizerFacts.h"
#include "core/uiqa/records/MacUiQaEnrollment.h"
#include "core/uiqa/records/MacUiQaHostFacts.h"
#include "core/uiqa/records/MacUiQaInstant.h"
#include "core/uiqa/records/MacUiQaLease.h"
#include "core/uiqa/records/MacUiQaObserverHeartbeat.h"
#include "core/uiqa/records/MacUiQaPermitLedger.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaStopState.h"
#include "core/uiqa/records/MacUiQaToolchainFacts.h"
#include "core/uiqa/validation/MacUiQaApprovalVerification.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "core/uiqa/validation/MacUiQaCandidateApproval.h"
#include "core/uiqa/validation/MacUiQaCandidateSeal.h"

#include <optional>
#include <string>

namespace orv::uiqa {

// One request to the authorizer, as it assembles it from the records it keeps and the facts it has just
// measured, the current time included. An optional member is absent when the authorizer has no usable
// record or measurement of that kind; the validator stops at most of them. `requestedCase` and `phase`
// stay text: the validator converts them and reports a text that names no case or phase. A plain
// in-memory value, never exchanged as JSON. Built from all 21 members in field order, the optional ones
// given as present or absent.
struct MacUiQaAuthorizationInput {
  Instant now;
  std::string requestedCase;
  MacUiQaHostFacts hostFacts;
  MacUiQaCandidate candidate;
  std::optional<MacUiQaCandidateSeal> candidateSeal;
  std::optional<MacUiQaAuthorizerFacts> authorizer;
  std::optional<MacUiQaEnrollment> enrollment;
  std::optional<MacUiQaLease> lease;
  std::optional<MacUiQaObserverHeartbeat> observer;
  std::optional<MacUiQaStopState> stopState;
  std::optional<MacUiQaRunPermit> permit;
  std::optional<MacUiQaPermitLedger> permitLedger;
  std::string phase;
  // Present only in the phases "ui-test-action" and "ui-test-cleanup".
  std::optional<std::string> requestedAction;
  std::optional<MacUiQaAuthorizerFacts> launchDaemon;
  std::optional<MacUiQaAuthorizerFacts> approvalPublicKey;
  std::optional<MacUiQaAuthorizerFacts> approvalFile;
  std::optional<MacUiQaToolchainFacts> toolchain;
  std::optional<MacUiQaCandidateApproval> approval;
  std::optional<MacUiQaApprovalVerification> approvalVerification;
  std::optional<MacUiQaAuthenticatedPeer> authenticatedPeer;
};

}  // namespace orv::uiqa
