/*
 * Drives the authorization validator end to end for its last three groups (run permit, permit
 * ledger and authenticated peer) and for its phase table. Each test starts from the fixture's
 * valid request and applies edits through changed(), inPhase() or withoutMember(). It then passes
 * the result to expectWhole, or in the first test to validate directly. Expected lists are whole
 * and ordered, so they also fix where each code sits among codes from earlier groups. Row tables
 * pair a SCOPED_TRACE name with an edit and its codes, so a failing row names itself.
 */
#include "core/uiqa/records/MacUiQaAction.h"
#include "core/uiqa/validation/MacUiQaAuthorizationPhase.h"
#include "core/uiqa/validation/MacUiQaAuthorizationValidator.h"

#include "tests/core/uiqa/UiQaAuthorizationFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The run permit, permit ledger and authenticated peer groups, and the validation as a whole. They are
// the last groups, so every test runs the whole validation and compares its whole list together with
// the budget.
namespace orv::uiqa {
namespace {

namespace validator = MacUiQaAuthorizationValidator;
using Input = MacUiQaAuthorizationInput;
using Phase = MacUiQaAuthorizationPhase;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test::changed;
using test::digest;
using test::inPhase;
using test::joined;
using test::referenceInstant;
using test::withoutMember;

// The fixture's request: a "launch" of the relaunch case, after the permit was consumed.
Input valid() { return test::validInput(referenceInstant()); }

// The whole list, in order, and the budget: the permit's exactly when the list is empty, else none.
void expectWhole(const Input& input, const ReasonList& reasons) {
  // One validate call per expectation; both the reason list and the budget checks read this single
  // result.
  const MacUiQaAuthorizationResult result = validator::validate(input);
  EXPECT_EQ(result.reasons, reasons);
  // Comparing an optional with a plain budget through == is false when the optional is empty, so
  // this also asserts that a budget was returned. It dereferences input.permit, so a caller must
  // never pass a request whose permit was removed.
  if (reasons.empty()) {
    EXPECT_TRUE(result.actionBudget == input.permit->actionBudget);
  } else {
    // Any finding withholds the budget entirely; a reduced budget would still fail here.
    EXPECT_FALSE(result.actionBudget.has_value());
  }
}

// The valid request for `testCase`: every record names the case and the permit grants its budget.
Input validFor(MacUiQaCase testCase) {
  // The case name is rewritten in the request, the lease, the observer and the permit together.
  // Otherwise any case other than the fixture's would trip the cross-record case comparisons.
  return changed(valid(), [&](Input& in) {
    // Built once, so all four records receive identical text.
    const std::string name(testCase.rawValue());
    in.requestedCase = name;
    in.lease->testCase = name;
    in.observer->testCase = name;
    in.permit->testCase = name;
    // The permit's budget must follow the case. Without this, every case but the fixture's would
    // also report permit_action_budget_mismatch.
    in.permit->actionBudget = testCase.expectedActionBudget();
  });
}

// --- End to end ---------------------------------------------------------------------------------

TEST(PermitChecks, AuthorizeAValidActingRequestWithItsCasesBudgetAndRefuseItBeforeConsumption) {
  // Loops over every case that allCases() yields, so a new case is covered here without editing
  // the test.
  for (const MacUiQaCase testCase : MacUiQaCase::allCases()) {
    SCOPED_TRACE(std::string(testCase.rawValue()));
    const Input acting = validFor(testCase);
    // In the acting phase with a consumed ledger, each case must pass cleanly and receive exactly
    // its own budget.
    const MacUiQaAuthorizationResult authorized = validator::validate(acting);
    EXPECT_EQ(authorized.reasons, ReasonList{});
    EXPECT_TRUE(authorized.actionBudget == testCase.expectedActionBudget());

    // The same records in a phase before consumption: the consumed permit is the only finding.
    for (const std::string phase : {"runner-preflight", "root-run", "ui-test-prelaunch"}) {
      SCOPED_TRACE(phase);
      // inPhase with no action moves the same records into an earlier phase. The ledger still says
      // consumed, so a lone permit_already_consumed shows that these phases accept everything
      // else.
      const MacUiQaAuthorizationResult refused = validator::validate(inPhase(acting, phase, std::nullopt));
      EXPECT_EQ(refused.reasons, ReasonList{"permit_already_consumed"});
      EXPECT_FALSE(refused.actionBudget.has_value());
    }
  }
}

// --- The phase table ----------------------------------------------------------------------------

TEST(PermitChecks, FollowThePhaseTable) {
  // Phases are given as text and checked with fromRawValue, so a row whose text the Phase type
  // does not parse is exercised as well.
  const struct {
    std::string phase;
    // The action the phase's valid request carries; it is absent for the three phases before
    // ui-test-action.
    std::optional<std::string> action;
    // An action this phase refuses, and the code it costs.
    std::optional<std::string> wrongAction;
    // Appended after the phase code when wrongAction is requested. Teardown's empty list means
    // launch draws no code there. Prelaunch uses an empty string, so an action that is present but
    // empty counts as wrong.
    ReasonList wrongActionCodes;
    // What the ledger must show; no rule when the text names no phase.
    std::optional<bool> consumed;
    // When true, a missing peer or a root effective uid must be reported.
    bool peerRequired;
    // False only for ui-test-cleanup in this table: there a stale heartbeat and a latched stop
    // draw no code.
    bool heartbeatAndLatchJudged;
  } rows[] = {
      {"runner-preflight", std::nullopt, "launch", {"authorization_action_invalid"}, false, false, true},
      {"root-run", std::nullopt, "terminate", {"authorization_action_invalid"}, false, false, true},
      {"ui-test-prelaunch", std::nullopt, "", {"authorization_action_invalid"}, false, true, true},
      {"ui-test-action", "launch", "terminate", {"authorization_action_invalid"}, true, true, true},
      {"ui-test-cleanup", "terminate", "launch", {"cleanup_action_invalid"}, true, true, false},
      {"ui-test-teardown", "terminate", "launch", {}, std::nullopt, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.phase);
    // If the phase text does not parse, authorization_phase_invalid leads every expected list of
    // that row; parsed phases expect no phase code.
    const ReasonList phaseCodes =
        Phase::fromRawValue(row.phase) ? ReasonList{} : ReasonList{"authorization_phase_invalid"};
    // The ledger as the authorizer finds it in this phase.
    const Input base = changed(inPhase(valid(), row.phase, row.action),
                               [&](Input& in) { in.permitLedger->consumed = row.consumed.value_or(true); });
    // The base sets the ledger to what the phase requires, and defaults to consumed when the row
    // has no rule. The unchanged base therefore yields only the phase code.
    expectWhole(base, phaseCodes);

    // Swapping in the refused action adds the row's action codes after the phase code. An example
    // is cleanup with launch, which gives cleanup_action_invalid.
    expectWhole(changed(base, [&](Input& in) { in.requestedAction = row.wrongAction; }),
                joined(phaseCodes, row.wrongActionCodes));

    // Both ledger states are tried against the row's rule. For ui-test-action, false gives
    // permit_not_consumed. For runner-preflight, true gives permit_already_consumed. Teardown has
    // no rule, so neither state adds a code.
    for (const bool consumed : {false, true}) {
      SCOPED_TRACE(consumed ? "consumed" : "not consumed");
      ReasonList consumption;
      // A code is expected only when a rule exists and the state differs from it.
      if (row.consumed && *row.consumed != consumed) {
        consumption.emplace_back(consumed ? "permit_already_consumed" : "permit_not_consumed");
      }
      expectWhole(changed(base, [&](Input& in) { in.permitLedger->consumed = consumed; }),
                  joined(phaseCodes, consumption));
    }

    // Outside the UI-test phases the peer is ignored, absent or broken.
    expectWhole(withoutMember(base, &Input::authenticatedPeer),
                joined(phaseCodes, row.peerRequired ? ReasonList{"peer_missing_or_malformed"} : ReasonList{}));
    // Effective uid 0 keeps the peer present but broken. peer_drop_identity_invalid is expected
    // only where peerRequired is set.
    expectWhole(changed(base, [](Input& in) { in.authenticatedPeer->effectiveUid = 0; }),
                joined(phaseCodes, row.peerRequired ? ReasonList{"peer_drop_identity_invalid"} : ReasonList{}));

    // A heartbeat 6 s old, recorded so in the permit: only its age is at stake.
    expectWhole(
        changed(base,
                [](Input& in) {
                  // Six seconds back from now is past the freshness limit, since every phase that
                  // judges the heartbeat reports it stale.
                  in.observer->heartbeatAt = in.now - seconds(6);
                  // The permit records the same old instant, so its exact-heartbeat comparison
                  // stays quiet and only the age can fail.
                  in.permit->observerHeartbeatAt = in.observer->heartbeatAt;
                }),
        joined(phaseCodes, row.heartbeatAndLatchJudged ? ReasonList{"observer_heartbeat_stale"} : ReasonList{}));
    // A latched stop is reported in every row that judges the latch, and ignored in cleanup.
    expectWhole(changed(base, [](Input& in) { in.stopState->latched = true; }),
                joined(phaseCodes, row.heartbeatAndLatchJudged ? ReasonList{"stop_latched"} : ReasonList{}));
  }
}

// --- Group 15: run permit -----------------------------------------------------------------------

TEST(PermitChecks, GiveEveryPermitCodeInOrder) {
  // Every permit field is edited to fail its own check at once, so the expected list pins the
  // order in which group 15 emits its codes.
  const Input input = changed(valid(), [](Input& in) {
    MacUiQaRunPermit& p = *in.permit;
    p.schema = "orv-macos-ui-qa-run-permit/v2";
    p.permitId = "permit 1";
    p.leaseId = "lease-2";
    p.enrollmentId = "enrollment-2026.04";
    p.hostId = "orv-qa-host:" + digest('0', 32);
    p.campaignId = "campaign-43";
    p.approvalId = "approval-6";
    // The welcome case's text against the request's case gives permit_case_mismatch.
    p.testCase = std::string(MacUiQaCase(MacUiQaCase::welcome).rawValue());
    p.leaseGeneration = 4;
    p.runSessionId = "run-session:12";
    p.observerSessionId = "observer_8";
    // One millisecond off the observer's heartbeat is enough for
    // permit_observer_heartbeat_mismatch.
    p.observerHeartbeatAt += milliseconds(1);
    p.stopEpoch = 1;
    // Issued 10 s ahead and expiring 200 s ago, these two fields yield three codes:
    // permit_not_yet_valid, permit_expired, and permit_time_window_invalid because expiry precedes
    // issuance.
    p.issuedAt = in.now + seconds(10);
    p.expiresAt = in.now - seconds(200);
    // Another case's budget gives only the budget mismatch code, since the request's case is
    // unchanged.
    p.actionBudget = MacUiQaCase(MacUiQaCase::welcome).expectedActionBudget();
    p.attachmentPolicy = "full-screen-capture";
    // Setting this to true is refused outright with permit_secure_surface_forbidden.
    p.secureSurfacePossible = true;
    p.nonceSha256 = digest('7', 63);
    p.capabilityChannelBindingSha256 = digest('F');
    // The ledger and the peer follow the permit, so that only the permit's own codes appear.
    in.permitLedger->permitId = p.permitId;
    in.permitLedger->nonceSha256 = p.nonceSha256;
    in.permitLedger->capabilityChannelBindingSha256 = p.capabilityChannelBindingSha256;
    in.permitLedger->runSessionId = p.runSessionId;
    // The peer gets the same binding and run session, so it adds no peer codes; the lease still
    // disagrees, giving permit_run_binding_mismatch.
    in.authenticatedPeer->capabilityChannelBindingSha256 = p.capabilityChannelBindingSha256;
    in.authenticatedPeer->runSessionId = p.runSessionId;
  });
  // The ledger's own form test of the nonce still fails: the permit's is malformed.
  expectWhole(input, {"permit_schema_invalid",
                      "permit_id_invalid",
                      "permit_lease_mismatch",
                      "permit_enrollment_mismatch",
                      "permit_host_mismatch",
                      "permit_approval_binding_mismatch",
                      "permit_campaign_mismatch",
                      "permit_approval_mismatch",
                      "permit_case_mismatch",
                      "permit_lease_generation_mismatch",
                      "permit_run_binding_mismatch",
                      "permit_observer_session_mismatch",
                      "permit_observer_heartbeat_mismatch",
                      "permit_stop_epoch_mismatch",
                      "permit_not_yet_valid",
                      "permit_expired",
                      "permit_time_window_invalid",
                      "permit_action_budget_mismatch",
                      "permit_attachment_policy_mismatch",
                      "permit_secure_surface_forbidden",
                      "permit_nonce_digest_invalid",
                      "permit_capability_binding_invalid",
                      "ledger_nonce_mismatch"});
}

// The permit must agree with the lease, the heartbeat and the stop state, which do not all compare
// these fields with each other: a change to one of them reaches the permit's codes.
TEST(PermitChecks, FollowTheLeaseHeartbeatAndStopState) {
  // Rows edit the lease, the observer, the enrollment or the stop state, never the permit. Each
  // list shows which other groups also notice the edit and where the permit's code falls among
  // them.
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"lease observer session",
       [](Input& in) { in.lease->observerSessionId = "observer_8"; },
       {"permit_observer_session_mismatch"}},
      {"heartbeat observer session",
       [](Input& in) { in.observer->observerSessionId = "observer_8"; },
       {"permit_observer_session_mismatch"}},
      {"lease run session",
       [](Input& in) { in.lease->runSessionId = "run-session:12"; },
       {"permit_run_binding_mismatch"}},
      {"lease run generation", [](Input& in) { in.lease->runGeneration = 3; }, {"permit_run_binding_mismatch"}},
      {"lease generation",
       [](Input& in) { in.lease->leaseGeneration = 4; },
       {"observer_lease_generation_mismatch", "permit_lease_generation_mismatch"}},
      {"lease id",
       [](Input& in) { in.lease->leaseId = "lease-2"; },
       {"observer_lease_mismatch", "permit_lease_mismatch"}},
      {"lease campaign",
       [](Input& in) { in.lease->campaignId = "campaign-43"; },
       {"approval_campaign_mismatch", "observer_campaign_mismatch", "permit_campaign_mismatch"}},
      {"enrollment id",
       [](Input& in) { in.enrollment->enrollmentId = "enrollment-2026.04"; },
       {"lease_enrollment_mismatch", "permit_enrollment_mismatch"}},
      {"stop state epoch",
       [](Input& in) { in.stopState->stopEpoch = 1; },
       {"stop_epoch_mismatch", "permit_stop_epoch_mismatch"}},
      {"lease stop epoch",
       [](Input& in) { in.lease->stopEpoch = 1; },
       {"observer_stop_epoch_mismatch", "stop_epoch_mismatch", "permit_stop_epoch_mismatch"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh valid request, so its list is the complete effect of one field
    // change across all groups.
    expectWhole(changed(valid(), row.change), row.reasons);
  }
}

// The bounds pinned here are as follows. A lifetime of exactly 120 s passes and 1 µs more fails.
// Issuance exactly 5 s ahead passes and 1 µs more fails. Expiry equal to now counts as expired.
TEST(PermitChecks, LimitThePermitsLifetime) {
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"exactly 120 s", [](Input& in) { in.permit->expiresAt = in.permit->issuedAt + seconds(120); }, {}},
      {"1 us more",
       [](Input& in) { in.permit->expiresAt = in.permit->issuedAt + seconds(120) + microseconds(1); },
       {"permit_ttl_exceeds_limit"}},
      {"120.001 s",
       [](Input& in) { in.permit->expiresAt = in.permit->issuedAt + milliseconds(120'001); },
       {"permit_ttl_exceeds_limit"}},
      // Issued within the allowance ahead and ending before it begins, yet not expired: a negative
      // lifetime is the window's fault alone.
      {"negative lifetime",
       [](Input& in) {
         // Issuance 3 s ahead is inside the 5 s allowance and expiry 2 s ahead is still future.
         // The reversed pair therefore draws only the window code, and no TTL code for the
         // negative span.
         in.permit->issuedAt = in.now + seconds(3);
         in.permit->expiresAt = in.now + seconds(2);
       },
       {"permit_time_window_invalid"}},
      {"empty window",
       [](Input& in) { in.permit->expiresAt = in.permit->issuedAt; },
       {"permit_expired", "permit_time_window_invalid"}},
      {"issued 5 s ahead", [](Input& in) { in.permit->issuedAt = in.now + seconds(5); }, {}},
      {"issued just over 5 s ahead",
       [](Input& in) { in.permit->issuedAt = in.now + seconds(5) + microseconds(1); },
       {"permit_not_yet_valid"}},
      {"expiring now", [](Input& in) { in.permit->expiresAt = in.now; }, {"permit_expired"}},
      // The farthest instants: the lifetime is judged without overflowing.
      {"earliest to latest instant",
       [](Input& in) {
         // The earliest issuance is long past and the latest expiry has not come, so only the
         // lifetime is over its limit.
         in.permit->issuedAt = Instant::min();
         in.permit->expiresAt = Instant::max();
       },
       {"permit_ttl_exceeds_limit"}},
      {"latest to earliest instant",
       [](Input& in) {
         // Reversed extremes draw three codes. Issuance is far beyond the 5 s allowance, expiry is
         // long past, and expiry precedes issuance. permit_ttl_exceeds_limit is not among them, so
         // a negative span is not treated as a long one.
         in.permit->issuedAt = Instant::max();
         in.permit->expiresAt = Instant::min();
       },
       {"permit_not_yet_valid", "permit_expired", "permit_time_window_invalid"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh valid request per row means each expected list is that row's full output.
    expectWhole(changed(valid(), row.change), row.reasons);
  }
}

TEST(PermitChecks, NeedTheVeryHeartbeatThePermitWasIssuedAgainst) {
  // Shifts of −1 ms, +1 ms and +1 µs all fail. The permit's heartbeat must equal the observer's
  // exactly, not merely be close.
  for (const microseconds offset : {microseconds(-1'000), microseconds(1'000), microseconds(1)}) {
    SCOPED_TRACE(offset.count());
    // Only the permit's recorded instant moves, so freshness is unaffected and the mismatch is the
    // sole code.
    expectWhole(changed(valid(), [&](Input& in) { in.permit->observerHeartbeatAt += offset; }),
                {"permit_observer_heartbeat_mismatch"});
  }
  // A newer heartbeat than the one the permit records, still fresh.
  expectWhole(changed(valid(), [](Input& in) { in.observer->heartbeatAt += milliseconds(1); }),
              {"permit_observer_heartbeat_mismatch"});
}

TEST(PermitChecks, GrantExactlyTheCasesBudget) {
  // Each action's count is moved by one in both directions, and each change alone is a mismatch.
  // The comparison therefore covers every count in the budget.
  for (const MacUiQaAction action : allMacUiQaActions) {
    for (const int64_t delta : {-1, 1}) {
      SCOPED_TRACE(std::string(actionName(action)) + (delta > 0 ? " +1" : " -1"));
      // count(action) is changed through +=, so it yields an assignable count inside the permit's
      // budget.
      expectWhole(changed(valid(), [&](Input& in) { in.permit->actionBudget.count(action) += delta; }),
                  {"permit_action_budget_mismatch"});
    }
  }
  // Another case's budget for the requested case.
  expectWhole(changed(valid(),
                      [](Input& in) {
                        // A whole other case's budget still produces the single mismatch code.
                        in.permit->actionBudget = MacUiQaCase(MacUiQaCase::closeAndReopen).expectedActionBudget();
                      }),
              {"permit_action_budget_mismatch"});

  // Without a case there is nothing to compare a budget with, whatever it holds; the case text is still
  // compared with each record's.
  for (const bool otherBudget : {false, true}) {
    SCOPED_TRACE(otherBudget ? "other budget" : "case's budget");
    expectWhole(changed(valid(),
                        [&](Input& in) {
                          // This text is refused with case_not_allowlisted, so no expected budget
                          // exists to compare with.
                          in.requestedCase = "testRelaunch";
                          if (otherBudget) in.permit->actionBudget.serviceActivation = 1;
                        }),
                {"case_not_allowlisted", "lease_case_mismatch", "observer_case_mismatch", "permit_case_mismatch"});
  }
}

// --- Group 16: permit ledger --------------------------------------------------------------------

TEST(LedgerChecks, GiveEveryLedgerCodeInOrderWithSharedCodesOnce) {
  // The ledger is replaced by aggregate initialization, so the values follow MacUiQaPermitLedger's
  // member order. Each value is chosen to fail its check, and the nested braces fill the directory
  // metadata the same way.
  const Input input = changed(valid(), [](Input& in) {
    in.permitLedger = MacUiQaPermitLedger{"orv-macos-ui-qa-permit-ledger/v2",
                                          "/var/db/com.orvane.qa-authorizer/v1/permits/consumed/",
                                          {501, 0755, false, true, true, true, true, true, true, false},
                                          "permit-0002",
                                          digest('7', 63),
                                          false,
                                          digest('0'),
                                          "run-session:12",
                                          3,
                                          false,
                                          true,
                                          true,
                                          true,
                                          true,
                                          true,
                                          true,
                                          false};
  });
  // The order runs as follows: directory facts first, then the entry's permit, nonce and
  // consumption, then the bindings, then facts about all entries. permit_not_consumed sits among
  // the ledger codes at the consumption step.
  expectWhole(input, {"ledger_schema_invalid",       "ledger_path_invalid",
                      "ledger_not_root_owned",       "ledger_permissions_invalid",
                      "ledger_not_directory",        "ledger_symlink_forbidden",
                      "ledger_extended_acl",         "ledger_special_mode_bits",
                      "ledger_multiply_linked_file", "ledger_extended_attributes",
                      "ledger_file_flags",           "ledger_ancestors_unsafe",
                      "ledger_permit_mismatch",      "ledger_nonce_mismatch",
                      "permit_not_consumed",         "ledger_capability_binding_mismatch",
                      "ledger_run_binding_mismatch", "ledger_entry_owner_invalid",
                      "ledger_writable_entry",       "ledger_special_file"});
}

// Shows that a directory fact and an entries fact sharing a code produce that code once, always at
// the directory's position.
TEST(LedgerChecks, KeepACodeOfDirectoryAndEntriesOnceAtTheDirectorysPlace) {
  using Flag = bool MacUiQaPermitLedger::*;
  using DirectoryFlag = bool MacUiQaPermitLedgerMetadata::*;
  // The directory's fact and the entries' fact that share a code, each set to its failing value.
  const struct {
    // Pointer to the directory metadata flag whose failure shares the code.
    DirectoryFlag directory;
    // The failing value, stored per pair: ancestorsSafe fails on false while the other flags fail
    // on true.
    bool directoryFails;
    // Pointer to the ledger-wide flag about the directory's entries.
    Flag entries;
    bool entriesFail;
    // The one code both facts report.
    const char* code;
  } pairs[] = {
      {&MacUiQaPermitLedgerMetadata::isSymbolicLink, true, &MacUiQaPermitLedger::containsSymbolicLink, true,
       "ledger_symlink_forbidden"},
      {&MacUiQaPermitLedgerMetadata::hasExtendedAcl, true, &MacUiQaPermitLedger::containsExtendedAcl, true,
       "ledger_extended_acl"},
      {&MacUiQaPermitLedgerMetadata::hasSpecialModeBits, true, &MacUiQaPermitLedger::containsSpecialModeBits, true,
       "ledger_special_mode_bits"},
      {&MacUiQaPermitLedgerMetadata::hasMultipleHardLinks, true, &MacUiQaPermitLedger::containsMultiplyLinkedFile, true,
       "ledger_multiply_linked_file"},
      {&MacUiQaPermitLedgerMetadata::ancestorsSafe, false, &MacUiQaPermitLedger::ancestorsSafe, false,
       "ledger_ancestors_unsafe"},
  };
  // A ledger entry of another permit marks the place between the directory's tests and the entries'.
  const Input marked = changed(valid(), [](Input& in) { in.permitLedger->permitId = "permit-0002"; });
  // ledger_permit_mismatch falls between the directory tests and the entry tests, so the shared
  // code's place shows which side emitted it.
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.code);
    // The directory flag is set through the pointer to member inside the ledger's metadata.
    const auto directory = [&](Input& in) { in.permitLedger->metadata.*pair.directory = pair.directoryFails; };
    const auto entries = [&](Input& in) { (*in.permitLedger).*pair.entries = pair.entriesFail; };
    // With the directory alone failing, the code comes before the marker.
    expectWhole(changed(marked, directory), {pair.code, "ledger_permit_mismatch"});
    // With the entries alone failing, the code comes after the marker.
    expectWhole(changed(marked, entries), {"ledger_permit_mismatch", pair.code});
    // With both failing, there is still one copy, at the directory's place.
    expectWhole(changed(changed(marked, directory), entries), {pair.code, "ledger_permit_mismatch"});
  }
  // A symbolic link in place of the directory, holding a symbolic link.
  expectWhole(changed(valid(),
                      [](Input& in) {
                        // A symbolic link in place of a directory and holding one gives
                        // ledger_not_directory plus a single shared symlink code. No marker is
                        // needed since these are the only findings.
                        in.permitLedger->metadata.isDirectory = false;
                        in.permitLedger->metadata.isSymbolicLink = true;
                        in.permitLedger->containsSymbolicLink = true;
                      }),
              {"ledger_not_directory", "ledger_symlink_forbidden"});
}

TEST(LedgerChecks, AcceptOnlyOwnerOnlyPermissions) {
  // Only 0700 (448 decimal) passes. Wider modes, an extra high bit as in 01700 or 040700, 0600,
  // 0770, zero, decimal 700 and a negative value all draw the same single code.
  for (const int64_t permissions : {int64_t{0700}, int64_t{0755}, int64_t{01700}, int64_t{0600}, int64_t{0770},
                                    int64_t{0}, int64_t{700}, int64_t{040700}, int64_t{-448}}) {
    SCOPED_TRACE(permissions);
    // Only the directory's permissions change, so each row gives either no code or exactly
    // ledger_permissions_invalid.
    expectWhole(changed(valid(), [&](Input& in) { in.permitLedger->metadata.permissions = permissions; }),
                permissions == 448 ? ReasonList{} : ReasonList{"ledger_permissions_invalid"});
  }
}

// --- Group 17: authenticated peer ---------------------------------------------------------------

TEST(PeerChecks, GiveEveryPeerCodeInOrder) {
  // Every peer field is set to a failing value at once. Session and generation both break, yet the
  // run binding code appears once. uid and gid are both 0, yet drop identity appears once.
  const Input input = changed(valid(), [](Input& in) {
    MacUiQaAuthenticatedPeer& peer = *in.authenticatedPeer;
    peer.auditTokenAuthenticated = false;
    peer.inheritedCapabilityChannel = false;
    peer.capabilityChannelBindingSha256 = "";
    peer.codeIdentityVerified = false;
    // An empty hash together with an unverified identity still yields one code identity code.
    peer.testExecutableCdHash = "";
    peer.runSessionId = "";
    peer.runGeneration = 0;
    peer.authenticatedProcessGroup = false;
    peer.effectiveUid = 0;
    peer.effectiveGid = 0;
  });
  // Seven codes in group 17's order, from the audit token through to the dropped identity.
  expectWhole(input, {"peer_audit_token_invalid", "peer_capability_channel_missing", "peer_capability_binding_mismatch",
                      "peer_code_identity_invalid", "peer_run_binding_mismatch", "peer_process_group_invalid",
                      "peer_drop_identity_invalid"});
}

// Each row edits only the peer, so the expected lists isolate the peer group's rules.
TEST(PeerChecks, JudgeTheDroppedIdentityTheCodeIdentityAndTheRun) {
  const struct {
    const char* name;
    std::function<void(MacUiQaAuthenticatedPeer&)> change;
    ReasonList reasons;
  } rows[] = {
      {"running as root", [](MacUiQaAuthenticatedPeer& p) { p.effectiveUid = 0; }, {"peer_drop_identity_invalid"}},
      {"in group wheel", [](MacUiQaAuthenticatedPeer& p) { p.effectiveGid = 0; }, {"peer_drop_identity_invalid"}},
      {"negative ids",
       [](MacUiQaAuthenticatedPeer& p) {
         // Negative ids are rejected as well as zero, so the rule is more than non-zero.
         p.effectiveUid = -2;
         p.effectiveGid = -2;
       },
       {"peer_drop_identity_invalid"}},
      // The peer need not be the host's testing user, only not root.
      {"uid and gid 1",
       [](MacUiQaAuthenticatedPeer& p) {
         p.effectiveUid = 1;
         p.effectiveGid = 1;
       },
       {}},
      // An unverified identity counts for nothing, even with the right hash.
      {"identity not verified",
       [](MacUiQaAuthenticatedPeer& p) { p.codeIdentityVerified = false; },
       {"peer_code_identity_invalid"}},
      {"verified, hash in capitals",
       [](MacUiQaAuthenticatedPeer& p) { p.testExecutableCdHash = digest('F', 40); },
       {"peer_code_identity_invalid"}},
      {"verified, one digit more",
       [](MacUiQaAuthenticatedPeer& p) { p.testExecutableCdHash += "f"; },
       {"peer_code_identity_invalid"}},
      {"neither verified nor matching",
       [](MacUiQaAuthenticatedPeer& p) {
         p.codeIdentityVerified = false;
         // Both failures together still give one code.
         p.testExecutableCdHash = digest('0', 40);
       },
       {"peer_code_identity_invalid"}},
      {"same session, other generation",
       [](MacUiQaAuthenticatedPeer& p) { p.runGeneration = 3; },
       {"peer_run_binding_mismatch"}},
      {"other session, same generation",
       [](MacUiQaAuthenticatedPeer& p) { p.runSessionId = "run-session:1"; },
       {"peer_run_binding_mismatch"}},
      {"other session and generation",
       [](MacUiQaAuthenticatedPeer& p) {
         p.runSessionId = "run-session:1";
         p.runGeneration = 1;
       },
       {"peer_run_binding_mismatch"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The wrapper dereferences the request's peer, which valid() always provides, so rows receive
    // the peer itself.
    expectWhole(changed(valid(), [&](Input& in) { row.change(*in.authenticatedPeer); }), row.reasons);
  }
}

// --- Single-field changes -----------------------------------------------------------------------

// Each row changes one field of the permit, the ledger or the peer. The ledger and the peer are compared
// with the permit, so a permit field they carry too is reported by each of them.
TEST(PermitChecks, ReportEverySingleFieldChangeOfPermitLedgerAndPeer) {
  // Each row changes one field. The list shows every record that reports it, in group order:
  // permit, then ledger, then peer.
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      // Permit.
      {"permit schema", [](Input& in) { in.permit->schema = "orv-macos-ui-qa-lease/v1"; }, {"permit_schema_invalid"}},
      {"permit id malformed",
       [](Input& in) { in.permit->permitId = "permit/1"; },
       {"permit_id_invalid", "ledger_permit_mismatch"}},
      {"permit id of another permit",
       [](Input& in) { in.permit->permitId = "permit-0002"; },
       {"ledger_permit_mismatch"}},
      {"permit lease", [](Input& in) { in.permit->leaseId = "lease-2"; }, {"permit_lease_mismatch"}},
      {"permit enrollment",
       [](Input& in) { in.permit->enrollmentId = "Enrollment-2026.03"; },
       {"permit_enrollment_mismatch"}},
      {"permit host", [](Input& in) { in.permit->hostId += "0"; }, {"permit_host_mismatch"}},
      {"permit source", [](Input& in) { in.permit->sourceSha = digest('0', 40); }, {"permit_source_mismatch"}},
      {"permit approval id",
       [](Input& in) { in.permit->approvalId = "approval-6"; },
       {"permit_approval_binding_mismatch", "permit_approval_mismatch"}},
      {"permit approval payload digest",
       [](Input& in) { in.permit->approvalPayloadSha256 = digest('e'); },
       {"permit_approval_binding_mismatch", "permit_approval_mismatch"}},
      {"permit test executable code hash",
       [](Input& in) { in.permit->testExecutableCdHash = digest('0', 40); },
       {"permit_test_executable_cdhash_mismatch"}},
      {"permit build tool digest",
       [](Input& in) { in.permit->xcodebuildSha256 = digest('0'); },
       {"permit_toolchain_binding_mismatch"}},
      {"permit execution profile",
       [](Input& in) { in.permit->executionProfileId = "root-launchd-xcodebuild-v1"; },
       {"permit_execution_profile_mismatch"}},
      {"permit campaign", [](Input& in) { in.permit->campaignId = "campaign-43"; }, {"permit_campaign_mismatch"}},
      {"permit case",
       [](Input& in) { in.permit->testCase = std::string(MacUiQaCase(MacUiQaCase::welcome).rawValue()); },
       {"permit_case_mismatch"}},
      {"permit lease generation",
       [](Input& in) { in.permit->leaseGeneration = 2; },
       {"permit_lease_generation_mismatch"}},
      {"permit run session",
       [](Input& in) { in.permit->runSessionId = "run-session:12"; },
       {"permit_run_binding_mismatch", "ledger_run_binding_mismatch", "peer_run_binding_mismatch"}},
      {"permit run generation",
       [](Input& in) { in.permit->runGeneration = 3; },
       {"permit_run_binding_mismatch", "ledger_run_binding_mismatch", "peer_run_binding_mismatch"}},
      {"permit observer session",
       [](Input& in) { in.permit->observerSessionId = "observer_8"; },
       {"permit_observer_session_mismatch"}},
      {"permit stop epoch", [](Input& in) { in.permit->stopEpoch = 1; }, {"permit_stop_epoch_mismatch"}},
      {"permit issued 6 s ahead",
       [](Input& in) { in.permit->issuedAt = in.now + seconds(6); },
       {"permit_not_yet_valid"}},
      {"permit attachment policy with a trailing space",
       [](Input& in) { in.permit->attachmentPolicy += " "; },
       {"permit_attachment_policy_mismatch"}},
      {"permit secure surface",
       [](Input& in) { in.permit->secureSurfacePossible = true; },
       {"permit_secure_surface_forbidden"}},
      {"permit nonce of another permit",
       [](Input& in) { in.permit->nonceSha256 = digest('6'); },
       {"ledger_nonce_mismatch"}},
      {"permit nonce in capitals",
       [](Input& in) { in.permit->nonceSha256 = digest('A'); },
       {"permit_nonce_digest_invalid", "ledger_nonce_mismatch"}},
      {"permit capability binding of 65 digits",
       [](Input& in) { in.permit->capabilityChannelBindingSha256 += "8"; },
       {"permit_capability_binding_invalid", "ledger_capability_binding_mismatch", "peer_capability_binding_mismatch"}},
      // Ledger.
      {"ledger schema",
       [](Input& in) { in.permitLedger->schema = "orv-macos-ui-qa-run-permit/v1"; },
       {"ledger_schema_invalid"}},
      {"ledger path",
       [](Input& in) { in.permitLedger->path = "/var/db/com.orvane.qa-authorizer/v1/permits"; },
       {"ledger_path_invalid"}},
      {"ledger owner", [](Input& in) { in.permitLedger->metadata.uid = 502; }, {"ledger_not_root_owned"}},
      {"ledger not a directory",
       [](Input& in) { in.permitLedger->metadata.isDirectory = false; },
       {"ledger_not_directory"}},
      {"ledger extended attributes",
       [](Input& in) { in.permitLedger->metadata.hasExtendedAttributes = true; },
       {"ledger_extended_attributes"}},
      {"ledger file flags",
       [](Input& in) { in.permitLedger->metadata.hasUnexpectedFileFlags = true; },
       {"ledger_file_flags"}},
      {"ledger entry of another permit",
       [](Input& in) { in.permitLedger->permitId = "permit-0001 "; },
       {"ledger_permit_mismatch"}},
      {"ledger nonce", [](Input& in) { in.permitLedger->nonceSha256 = digest('6'); }, {"ledger_nonce_mismatch"}},
      {"ledger not consumed", [](Input& in) { in.permitLedger->consumed = false; }, {"permit_not_consumed"}},
      {"ledger capability binding",
       [](Input& in) { in.permitLedger->capabilityChannelBindingSha256 = digest('0'); },
       {"ledger_capability_binding_mismatch"}},
      {"ledger run session",
       [](Input& in) { in.permitLedger->runSessionId = "run-session:1"; },
       {"ledger_run_binding_mismatch"}},
      {"ledger run generation", [](Input& in) { in.permitLedger->runGeneration = 1; }, {"ledger_run_binding_mismatch"}},
      {"ledger entry of another owner",
       [](Input& in) { in.permitLedger->allEntriesRootOwned = false; },
       {"ledger_entry_owner_invalid"}},
      {"ledger writable entry",
       [](Input& in) { in.permitLedger->containsWritableEntry = true; },
       {"ledger_writable_entry"}},
      {"ledger special file", [](Input& in) { in.permitLedger->containsSpecialFile = true; }, {"ledger_special_file"}},
      // Peer.
      {"peer audit token",
       [](Input& in) { in.authenticatedPeer->auditTokenAuthenticated = false; },
       {"peer_audit_token_invalid"}},
      {"peer without channel",
       [](Input& in) { in.authenticatedPeer->inheritedCapabilityChannel = false; },
       {"peer_capability_channel_missing"}},
      {"peer channel binding",
       [](Input& in) { in.authenticatedPeer->capabilityChannelBindingSha256 = digest('0'); },
       {"peer_capability_binding_mismatch"}},
      {"peer outside the process group",
       [](Input& in) { in.authenticatedPeer->authenticatedProcessGroup = false; },
       {"peer_process_group_invalid"}},
  };
  // Each row starts from a fresh valid request, so the list is the complete effect of that single
  // field change.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows share one table, so a newly added single-field rule only needs a row here.
    expectWhole(changed(valid(), row.change), row.reasons);
  }
}

}  // namespace
}  // namespace orv::uiqa
