/*
 * Runs the authorization validator over the enrollment, lease, observer heartbeat and stop-latch
 * rules and compares the exact ordered list of reason codes it returns. Each case starts from the
 * fixtures' valid input at the reference instant and alters it through changed(). It then drops
 * one later record with withoutMember so the list ends at a known code. Row tables use
 * SCOPED_TRACE to name each case in the failure output. The binding tests also call
 * appendBindingReasons and bindingFields directly, checking the shared field comparison apart from
 * the lease group.
 */
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "core/uiqa/validation/MacUiQaAuthorizationPhase.h"
#include "core/uiqa/validation/MacUiQaAuthorizationValidator.h"

#include "tests/core/uiqa/UiQaAuthorizationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The enrollment, lease, heartbeat and stop-latch groups and the binding comparison. Each test lets the
// validation run through the group under test and stop at the next record's presence test, so that
// later groups cannot add to the list it compares.
namespace orv::uiqa {
namespace {

namespace validator = MacUiQaAuthorizationValidator;
using Input = MacUiQaAuthorizationInput;
using Phase = MacUiQaAuthorizationPhase;
using std::chrono::microseconds;
using std::chrono::seconds;
using test::changed;
using test::digest;
using test::inPhase;
using test::joined;
using test::referenceInstant;
using test::withoutMember;

// Each call builds a new input, so one row's change never carries into the next row.
Input valid() { return test::validInput(referenceInstant()); }

// The whole list of a validation stopped right after group 10, 12, 13 or 14.
ReasonList throughEnrollment(const Input& input) {
  // With the approval file removed, every expected list from this helper ends in approval_missing.
  return validator::validate(withoutMember(input, &Input::approvalFile)).reasons;
}
ReasonList throughLease(const Input& input) {
  // With the observer record removed, the list ends in observer_missing, after the lease group's
  // codes.
  return validator::validate(withoutMember(input, &Input::observer)).reasons;
}
ReasonList throughObserver(const Input& input) {
  // With the stop state removed, the list ends in stop_state_missing, after the heartbeat group's
  // codes.
  return validator::validate(withoutMember(input, &Input::stopState)).reasons;
}
ReasonList throughStopLatch(const Input& input) {
  // With the permit removed, the list ends in permit_missing, after the stop-latch codes.
  return validator::validate(withoutMember(input, &Input::permit)).reasons;
}

// What the groups before the lease find; only a change to the approval can make it more than nothing,
// and then the approval's own group (11) decides what.
ReasonList beforeLease(const Input& input) {
  // The check that the last code is lease_missing confirms the run was cut where intended before
  // that code is popped. The caller can then insert the lease group's codes between this prefix
  // and observer_missing.
  ReasonList reasons = validator::validate(withoutMember(input, &Input::lease)).reasons;
  EXPECT_EQ(reasons.back(), "lease_missing");
  reasons.pop_back();
  return reasons;
}

// The input asking in `phase`, with the action that phase takes (none for a text that names no phase).
Input askingIn(Input input, std::string_view phase) {
  // A text that names no phase gives nullopt, which equals neither phase below, so it gets no
  // action. The raw text still goes into the input, so the validator judges it.
  const std::optional<Phase> named = Phase::fromRawValue(phase);
  std::optional<std::string> action;
  // Only the UI-test action phase ("launch") and the cleanup phase ("terminate") carry an action.
  if (named == Phase::uiTestAction) action = "launch";
  if (named == Phase::uiTestCleanup) action = "terminate";
  return inPhase(std::move(input), std::string(phase), action);
}

// Every phase, and a text that names none.
std::vector<std::string> everyPhaseText() {
  std::vector<std::string> texts;
  // Built from allCases, so a phase added to the enum is covered by every phase-wide test without
  // any edit here.
  for (const Phase phase : Phase::allCases()) texts.emplace_back(phase.rawValue());
  // A near-miss phase name. Every phase-wide test therefore also runs once with a text that the
  // validator reports as authorization_phase_invalid.
  texts.emplace_back("ui-test-teardown");
  return texts;
}

// What a phase text itself costs: nothing, or the code of a text that names no phase.
ReasonList phaseCodes(std::string_view phase) {
  // In the phase-wide tests this code comes first, ahead of the group's own codes and the closing
  // missing-record code.
  return Phase::fromRawValue(phase) ? ReasonList{} : ReasonList{"authorization_phase_invalid"};
}

// --- Shared codes -------------------------------------------------------------------------------

TEST(LeaseChecks, GiveAnObserverSessionCodeBothRecordsRaiseOnceAtTheLeasesPlace) {
  // Each row breaks session ids or the observer kind in the lease, the heartbeat, or both. A
  // session code raised by both records must appear once. When the lease's id is bad, the code
  // sits at the lease's place, before run_session_id_invalid. When only the heartbeat's is bad, it
  // comes later, with the heartbeat's codes.
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"both malformed",
       [](Input& in) {
         // The same malformed id in both records, so the heartbeat adds no second code and no
         // mismatch code. The code appears once, ahead of the lease's empty run-session code.
         in.lease->observerSessionId = "observer 7";
         in.lease->runSessionId = "";
         in.observer->observerSessionId = "observer 7";
         in.observer->observerKind = "screen-recorder";
       },
       {"observer_session_id_invalid", "run_session_id_invalid", "observer_not_screenpipe", "stop_state_missing"}},
      {"only the lease's",
       [](Input& in) {
         // A leading dash alone makes the lease's id invalid, while the heartbeat keeps the
         // fixture's id. The empty observer kind adds the heartbeat's kind code after the session
         // code.
         in.lease->observerSessionId = "-observer_7";
         in.observer->observerKind = "";
       },
       {"observer_session_id_invalid", "observer_not_screenpipe", "stop_state_missing"}},
      {"only the heartbeat's",
       [](Input& in) {
         // The lease's own observer id is valid here, so the heartbeat's empty id is reported
         // after run_session_id_invalid, among the heartbeat's codes.
         in.lease->runSessionId = "";
         in.observer->observerSessionId = "";
       },
       {"run_session_id_invalid", "observer_session_id_invalid", "stop_state_missing"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(throughObserver(changed(valid(), row.change)), row.reasons);
  }
}

// --- Group 10: enrollment -----------------------------------------------------------------------

TEST(EnrollmentChecks, GiveEveryCodeInOrderWithTheCandidatesPathsBeforeTheRoots) {
  // Breaks every enrollment rule at once, so the expected list fixes group 10's whole order.
  // Identity and host codes come first, then the authorizer, launch daemon, approval key,
  // toolchain and execution profile. The four candidate paths follow, then the roots and
  // exclusions, and last the time window.
  const Input input = changed(valid(), [](Input& in) {
    MacUiQaEnrollment& e = *in.enrollment;
    e.schema = "orv-macos-ui-qa-host-enrollment/v2";
    e.enrollmentId = "";
    e.role = "qa-host";
    e.hostId = "orv-qa-host:" + digest('0', 32);
    e.hardwareIdentitySha256 = digest('0');
    e.effectiveUser = "admin";
    e.consoleUser = "admin";
    e.effectiveUid = 0;
    e.authorizerPath = "/usr/libexec/orv-macos-ui-qa-authorizer";
    e.authorizerSha256 = digest('0');
    e.launchDaemonSha256 = digest('0');
    e.approvalPublicKeyPath = "/tmp/approval-ed25519.pub";
    e.approvalSigningKeyId = "approval key";
    e.developerRootPath = "/Applications/Xcode.app";
    e.toolchainTreeSha256 = digest('0');
    e.executionProfileId = "root-posix-spawn-xcodebuild-v2";
    // Only one root is changed here, and it gives the single enrollment_root_invalid.
    e.temporaryStateRoot = "/tmp";
    e.forbiddenProductionBundlePath = "/Applications/Orvane Dev.app";
    e.forbiddenProductionStatePath = "/Users/testing/Library/Application Support/Orvane Dev";
    // Issued 10 s ahead and expired 10 s ago. Both time rules fail, and because issuedAt is later
    // than expiresAt the window itself adds a third code.
    e.issuedAt = in.now + seconds(10);
    e.expiresAt = in.now - seconds(10);
    // The candidate's four paths are moved out of the sealed root, so each yields its own
    // not_enrolled code. The list places these before the enrollment's root codes.
    const std::string elsewhere = "/Users/testing/orvane/tmp/macos-ui-smoke/prepared";
    in.candidate.bundlePath = elsewhere + "/Orvane Dev.app";
    in.candidate.xctestrunPath = elsewhere + "/TestProducts/OrvaneUITests.xctestrun";
    in.candidate.launchGraphManifestPath = elsewhere + "/launch-graph-manifest.json";
    in.candidate.testProductsPath = elsewhere + "/TestProducts";
  });
  EXPECT_EQ(throughEnrollment(input), (ReasonList{"enrollment_schema_invalid",
                                                  "enrollment_id_invalid",
                                                  "enrollment_role_invalid",
                                                  "enrollment_host_mismatch",
                                                  "enrollment_hardware_mismatch",
                                                  "enrollment_effective_user_mismatch",
                                                  "enrollment_console_user_mismatch",
                                                  "enrollment_numeric_identity_mismatch",
                                                  "enrollment_authorizer_path_mismatch",
                                                  "enrollment_authorizer_hash_mismatch",
                                                  "enrollment_launch_daemon_mismatch",
                                                  "enrollment_approval_key_mismatch",
                                                  "approval_signing_key_id_invalid",
                                                  "enrollment_toolchain_path_invalid",
                                                  "enrollment_toolchain_hash_mismatch",
                                                  "enrollment_execution_profile_invalid",
                                                  "candidate_bundle_path_not_enrolled",
                                                  "candidate_xctestrun_path_not_enrolled",
                                                  "candidate_launch_graph_manifest_path_not_enrolled",
                                                  "candidate_test_products_path_not_enrolled",
                                                  "enrollment_root_invalid",
                                                  "enrollment_production_bundle_exclusion_invalid",
                                                  "enrollment_production_state_exclusion_invalid",
                                                  "enrollment_not_yet_valid",
                                                  "enrollment_expired",
                                                  "enrollment_time_window_invalid",
                                                  "approval_missing"}));
}

// Each row breaks one rule, or several fields that share one rule, and expects only that rule's
// code. Where the host itself differs, the earlier host-fact group adds its own code first.
TEST(EnrollmentChecks, JudgeEachRuleOnItsOwn) {
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"schema with a trailing space", [](Input& in) { in.enrollment->schema += " "; }, {"enrollment_schema_invalid"}},
      {"role in capitals", [](Input& in) { in.enrollment->role = "QA-UI-HOST"; }, {"enrollment_role_invalid"}},
      // The enrolled user must be "testing" and be the host's user; each group reports its own side.
      {"testing enrolled, another user on the host",
       [](Input& in) { in.hostFacts.effectiveUser = "admin"; },
       {"effective_user_not_testing", "enrollment_effective_user_mismatch"}},
      {"another user enrolled and on the host",
       [](Input& in) {
         // The enrollment agrees with the host here, yet both codes still appear. Agreement is not
         // enough: the user must be the fixed one on both sides.
         in.hostFacts.effectiveUser = "admin";
         in.enrollment->effectiveUser = "admin";
       },
       {"effective_user_not_testing", "enrollment_effective_user_mismatch"}},
      {"another user enrolled, testing on the host",
       [](Input& in) { in.enrollment->effectiveUser = "Testing"; },
       {"enrollment_effective_user_mismatch"}},
      {"testing enrolled, another console user",
       [](Input& in) { in.hostFacts.consoleUser = "admin"; },
       {"console_user_not_testing", "enrollment_console_user_mismatch"}},
      {"other uid", [](Input& in) { in.enrollment->effectiveUid = 503; }, {"enrollment_numeric_identity_mismatch"}},
      {"other gid", [](Input& in) { in.enrollment->effectiveGid = 0; }, {"enrollment_numeric_identity_mismatch"}},
      {"launch daemon path",
       [](Input& in) { in.enrollment->launchDaemonPath += "/"; },
       {"enrollment_launch_daemon_mismatch"}},
      {"launch daemon path and digest",
       [](Input& in) {
         // Path and digest both differ, yet one launch-daemon code is expected, because they share
         // a rule. The row above shows that a trailing slash on the path alone trips the same
         // code.
         in.enrollment->launchDaemonPath = "/Library/LaunchAgents/com.orvane.qa.authorizer.plist";
         in.enrollment->launchDaemonSha256 = digest('0');
       },
       {"enrollment_launch_daemon_mismatch"}},
      {"approval key digest",
       [](Input& in) { in.enrollment->approvalPublicKeySha256 = digest('0'); },
       {"enrollment_approval_key_mismatch"}},
      {"developer folder with a trailing slash",
       [](Input& in) { in.enrollment->developerDirPath += "/"; },
       {"enrollment_toolchain_path_invalid"}},
      {"build tool other than the measured one",
       [](Input& in) { in.enrollment->xcodebuildPath = "/usr/bin/xcodebuild"; },
       {"enrollment_toolchain_path_invalid"}},
      {"all three toolchain paths",
       [](Input& in) {
         // The three toolchain paths are moved together and consistently, and they still fail
         // once. The paths are compared with fixed locations, not only with each other.
         in.enrollment->developerRootPath = "/Applications/Xcode.app";
         in.enrollment->developerDirPath = "/Applications/Xcode.app/Contents/Developer";
         in.enrollment->xcodebuildPath = "/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild";
       },
       {"enrollment_toolchain_path_invalid"}},
      {"build tool digest",
       [](Input& in) { in.enrollment->xcodebuildSha256 = digest('0'); },
       {"enrollment_toolchain_hash_mismatch"}},
      // The candidate, not the enrollment, lies elsewhere.
      {"candidate bundle with a trailing slash",
       [](Input& in) { in.candidate.bundlePath += "/"; },
       {"candidate_bundle_path_not_enrolled"}},
      {"candidate test products in the prepared folder",
       [](Input& in) {
         // Test products placed in the prepared folder instead of the sealed root; only that one
         // candidate path is reported.
         in.candidate.testProductsPath = "/Users/testing/orvane/tmp/macos-ui-smoke/prepared/TestProducts";
       },
       {"candidate_test_products_path_not_enrolled"}},
      {"exclusion of the development bundle instead",
       [](Input& in) { in.enrollment->forbiddenProductionBundlePath = "/Applications/Orvane Dev.app"; },
       {"enrollment_production_bundle_exclusion_invalid"}},
      {"issued 5 s ahead", [](Input& in) { in.enrollment->issuedAt = in.now + seconds(5); }, {}},
      {"issued just over 5 s ahead",
       [](Input& in) { in.enrollment->issuedAt = in.now + seconds(5) + microseconds(1); },
       {"enrollment_not_yet_valid"}},
      {"expiring now", [](Input& in) { in.enrollment->expiresAt = in.now; }, {"enrollment_expired"}},
  };
  // The issue-time rows set the clock tolerance. issuedAt exactly 5 s after now passes, while 5 s
  // plus 1 µs fails. Expiry has no such slack: expiresAt equal to now already counts as expired.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(throughEnrollment(changed(valid(), row.change)), joined(row.reasons, {"approval_missing"}));
  }
}

TEST(EnrollmentChecks, ReportWrongRootsOnce) {
  using Root = std::string MacUiQaEnrollment::*;
  // Member pointers let one lambda break each of the five roots in turn. Each break is a trailing
  // slash, which is enough to fail.
  const Root roots[] = {&MacUiQaEnrollment::repositoryRoot, &MacUiQaEnrollment::preparedRoot,
                        &MacUiQaEnrollment::sealedCandidateRoot, &MacUiQaEnrollment::artifactRoot,
                        &MacUiQaEnrollment::temporaryStateRoot};
  const ReasonList once{"enrollment_root_invalid", "approval_missing"};
  for (const Root root : roots) {
    EXPECT_EQ(throughEnrollment(changed(valid(), [&](Input& in) { *in.enrollment.*root += "/"; })), once);
  }
  EXPECT_EQ(throughEnrollment(changed(valid(),
                                      [&](Input& in) {
                                        // All five roots set to the same wrong folder still give
                                        // one code, not five.
                                        for (const Root root : roots) *in.enrollment.*root = "/tmp";
                                      })),
            once);
  // The prepared and artifact folders follow the repository, but the repository itself is fixed.
  EXPECT_EQ(throughEnrollment(changed(valid(),
                                      [](Input& in) {
                                        in.enrollment->repositoryRoot = "/Users/testing/src/orvane";
                                        in.enrollment->preparedRoot =
                                            "/Users/testing/src/orvane/tmp/macos-ui-smoke/prepared";
                                        in.enrollment->artifactRoot =
                                            "/Users/testing/src/orvane/tmp/macos-ui-smoke/artifacts";
                                      })),
            once);
}

// --- Binding comparison -------------------------------------------------------------------------

// One binding field of a lease changed to a value that differs from what it is bound to, and the suffix
// that reports it; in the binding table's order. Two pairs of fields share one rule (the approval, and
// the toolchain), so 32 fields give 28 rules.
struct BindingChange {
  // A member pointer into the lease, so the same table can drive both the lease group and
  // appendBindingReasons on a copied lease.
  std::string MacUiQaLease::*field;
  // A value picked to differ from the valid fixture, often by a single trailing slash on a fixed
  // path or a zero-filled digest.
  std::string value;
  // Only the suffix is stored; callers put "lease" or "permit" in front of it.
  std::string suffix;
};

std::vector<BindingChange> bindingChanges() {
  const std::string prepared = "/Users/testing/orvane/tmp/macos-ui-smoke/prepared";
  // The rows must follow the validator's binding order, because the tests compare whole ordered
  // lists. Rows next to each other that share a suffix are the fields that share one rule.
  return {
      {&MacUiQaLease::hostId, "orv-qa-host:" + digest('0', 32), "_host_mismatch"},
      {&MacUiQaLease::hardwareIdentitySha256, digest('0'), "_hardware_mismatch"},
      {&MacUiQaLease::sourceSha, digest('0', 40), "_source_mismatch"},
      {&MacUiQaLease::sourceTreeObject, digest('0', 40), "_source_tree_mismatch"},
      {&MacUiQaLease::candidateId, "candidate-10", "_candidate_mismatch"},
      {&MacUiQaLease::approvalId, "approval-6", "_approval_binding_mismatch"},
      {&MacUiQaLease::approvalPayloadSha256, digest('5'), "_approval_binding_mismatch"},
      {&MacUiQaLease::bundlePath, std::string(MacUiQaFixedPaths::sealedBundle) + "/", "_bundle_path_mismatch"},
      {&MacUiQaLease::bundleIdentifier, "com.orvane.mac", "_bundle_id_mismatch"},
      {&MacUiQaLease::preparationReceiptSha256, digest('0'), "_preparation_receipt_hash_mismatch"},
      {&MacUiQaLease::executableSha256, digest('0'), "_executable_hash_mismatch"},
      {&MacUiQaLease::infoPlistSha256, digest('0'), "_info_plist_hash_mismatch"},
      {&MacUiQaLease::harnessMode, "read-only-first-run-smoke-v2", "_harness_mode_mismatch"},
      {&MacUiQaLease::launchGraphManifestPath, prepared + "/launch-graph-manifest.json",
       "_launch_graph_manifest_path_mismatch"},
      {&MacUiQaLease::launchGraphManifestSha256, digest('0'), "_launch_graph_manifest_hash_mismatch"},
      {&MacUiQaLease::xctestrunPath, prepared + "/TestProducts/OrvaneUITests.xctestrun", "_xctestrun_path_mismatch"},
      {&MacUiQaLease::xctestrunSha256, digest('0'), "_xctestrun_hash_mismatch"},
      {&MacUiQaLease::xctestrunSemanticSha256, digest('0'), "_xctestrun_semantic_hash_mismatch"},
      {&MacUiQaLease::appBundleTreeSha256, digest('0'), "_app_bundle_tree_hash_mismatch"},
      {&MacUiQaLease::testProductsPath, prepared + "/TestProducts", "_test_products_path_mismatch"},
      {&MacUiQaLease::testProductsTreeSha256, digest('0'), "_test_products_tree_hash_mismatch"},
      {&MacUiQaLease::machOLaunchGraphSha256, digest('1'), "_macho_launch_graph_hash_mismatch"},
      {&MacUiQaLease::runnerBundleTreeSha256, digest('0'), "_runner_bundle_tree_hash_mismatch"},
      {&MacUiQaLease::runnerExecutableSha256, digest('0'), "_runner_executable_hash_mismatch"},
      {&MacUiQaLease::testBundleTreeSha256, digest('0'), "_test_bundle_tree_hash_mismatch"},
      {&MacUiQaLease::testExecutableSha256, digest('0'), "_test_executable_hash_mismatch"},
      {&MacUiQaLease::testExecutableCdHash, digest('0', 40), "_test_executable_cdhash_mismatch"},
      {&MacUiQaLease::developerDirPath, std::string(MacUiQaFixedPaths::developerDir) + "/",
       "_toolchain_binding_mismatch"},
      {&MacUiQaLease::xcodebuildPath, "/usr/bin/xcodebuild", "_toolchain_binding_mismatch"},
      {&MacUiQaLease::xcodebuildSha256, digest('0'), "_toolchain_binding_mismatch"},
      {&MacUiQaLease::toolchainTreeSha256, digest('0'), "_toolchain_binding_mismatch"},
      {&MacUiQaLease::executionProfileId, "root-posix-spawn-xcodebuild-v2", "_execution_profile_mismatch"},
  };
}

TEST(BindingChecks, ReportEachChangedLeaseFieldInTableOrder) {
  ReasonList everyCode;
  Input everything = valid();
  for (const BindingChange& change : bindingChanges()) {
    SCOPED_TRACE(change.suffix);
    const std::string code = "lease" + change.suffix;
    // Rows sharing a suffix are adjacent, so comparing with the last code adds each rule once.
    // Thirty-two rows therefore collapse to 28 codes.
    if (everyCode.empty() || everyCode.back() != code) everyCode.push_back(code);
    (*everything.lease).*change.field = change.value;

    // The same change alone on a fresh input, to show that each field is judged on its own.
    const Input input = changed(valid(), [&](Input& in) { (*in.lease).*change.field = change.value; });
    // The lease's approval fields are also compared with the approval itself, just before the binding.
    const bool approvalField = change.suffix == "_approval_binding_mismatch";
    const ReasonList reasons = approvalField ? ReasonList{"lease_approval_mismatch", code, "observer_missing"}
                                             : ReasonList{code, "observer_missing"};
    EXPECT_EQ(throughLease(input), reasons);
  }
  // Counts the distinct rules, which confirms that exactly four rows share a code with the row
  // before them.
  EXPECT_EQ(everyCode.size(), 28u);
  // With every field changed, each rule reports once in table order. A single
  // lease_approval_mismatch comes first, since both approval fields feed that one comparison.
  EXPECT_EQ(throughLease(everything), joined(joined({"lease_approval_mismatch"}, everyCode), {"observer_missing"}));
}

TEST(BindingChecks, ComposeTheCallersPrefixAndStillNeedTheToolchain) {
  const Input input = valid();
  const MacUiQaRunPermit& permit = *input.permit;
  ReasonList reasons{"earlier"};
  // A permit matching the input adds nothing. The list's existing entry is kept, which shows the
  // function appends rather than replaces.
  validator::appendBindingReasons("permit", input, validator::bindingFields(permit), reasons);
  EXPECT_EQ(reasons, ReasonList{"earlier"});

  ReasonList permitCodes;
  // A lease copy with every binding field changed, reported under the "permit" prefix. This shows
  // the prefix comes from the caller, not from the record type.
  MacUiQaLease unbound = *input.lease;
  for (const BindingChange& change : bindingChanges()) {
    // The same collapsing of shared rules as in the lease test, here under the permit's prefix.
    if (permitCodes.empty() || permitCodes.back() != "permit" + change.suffix) {
      permitCodes.push_back("permit" + change.suffix);
    }
    unbound.*change.field = change.value;
  }
  reasons.clear();
  validator::appendBindingReasons("permit", input, validator::bindingFields(unbound), reasons);
  EXPECT_EQ(reasons, permitCodes);

  // Nothing can be bound to a toolchain that was not measured.
  reasons.clear();
  validator::appendBindingReasons("permit", withoutMember(input, &Input::toolchain), validator::bindingFields(permit),
                                  reasons);
  // Only the toolchain code is raised; the other fields still match.
  EXPECT_EQ(reasons, ReasonList{"permit_toolchain_binding_mismatch"});
}

// --- Group 12: lease ----------------------------------------------------------------------------

TEST(LeaseChecks, JudgeTheLeasesOwnRulesInOrder) {
  // Breaks each lease rule once, so the expected list fixes group 12's order. The empty campaign
  // id gives two codes: the lease's own invalid-id code, and the approval's campaign mismatch,
  // which sits between the enrollment-id check and the time window.
  const Input input = changed(valid(), [](Input& in) {
    in.lease->schema = "orv-macos-ui-qa-lease/v0";
    in.lease->leaseId = "lease 1";
    in.lease->campaignId = "";
    in.lease->observerSessionId = ".observer";
    in.lease->runSessionId = "run-session/11";
    in.lease->enrollmentId = "enrollment-2026.04";
    // 6 s ahead is rejected as not yet valid, and 6 s past expiry is expired. Since issuedAt is
    // later than expiresAt, the window code follows.
    in.lease->issuedAt = in.now + seconds(6);
    in.lease->expiresAt = in.now - seconds(6);
    // Generation 0 and run generation -1 each give their own invalid code.
    in.lease->leaseGeneration = 0;
    in.lease->runGeneration = -1;
    // A real case name that differs from the requested one still counts as a mismatch.
    in.lease->testCase = std::string(MacUiQaCase(MacUiQaCase::welcome).rawValue());
  });
  EXPECT_EQ(
      throughLease(input),
      (ReasonList{"lease_schema_invalid", "lease_id_invalid", "campaign_id_invalid", "observer_session_id_invalid",
                  "run_session_id_invalid", "lease_enrollment_mismatch", "approval_campaign_mismatch",
                  "lease_not_yet_valid", "lease_expired", "lease_time_window_invalid", "lease_generation_invalid",
                  "run_generation_invalid", "lease_case_mismatch", "observer_missing"}));

  // The case is compared as text, even when the requested one names no case.
  EXPECT_EQ(throughLease(changed(valid(), [](Input& in) { in.requestedCase = "testRelaunch"; })),
            (ReasonList{"case_not_allowlisted", "lease_case_mismatch", "observer_missing"}));
}

TEST(LeaseChecks, CompareTheLeaseWithTheApproval) {
  // Any digest different from the fixture's payload digest will do.
  const std::string other = digest('5');
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      // The lease alone differs from the candidate: it differs from the approval as well.
      {"lease payload digest differs, approval agrees with the candidate",
       [&](Input& in) { in.lease->approvalPayloadSha256 = other; },
       {"lease_approval_mismatch", "lease_approval_binding_mismatch"}},
      // The approval follows the lease; only the binding to the candidate remains in this group.
      {"lease payload digest differs, approval agrees with the lease",
       [&](Input& in) {
         in.lease->approvalPayloadSha256 = other;
         in.approval->signedPayloadSha256 = other;
       },
       {"lease_approval_binding_mismatch"}},
      {"approval for another campaign",
       [](Input& in) { in.approval->campaignId = "campaign-43"; },
       {"approval_campaign_mismatch"}},
      {"approval without a campaign",
       [](Input& in) { in.approval->campaignId = ""; },
       {"approval_campaign_id_invalid", "approval_campaign_mismatch"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Input input = changed(valid(), row.change);
    // The prefix is computed per row, because changing the approval can also raise codes in the
    // approval's own group. Only the group-12 part in the middle is fixed by the row.
    EXPECT_EQ(throughLease(input), joined(joined(beforeLease(input), row.reasons), {"observer_missing"}));
  }
}

// --- Group 13: observer heartbeat ---------------------------------------------------------------

TEST(ObserverChecks, GiveEveryCodeInOrder) {
  const Input input = changed(valid(), [](Input& in) {
    // The aggregate fills the heartbeat's fields in declaration order with empty, zero, negative,
    // 6-s-old and false values. The expected list thus gives group 13's full order, with the stale
    // code last.
    in.observer = MacUiQaObserverHeartbeat{"", "", "", "", "", "", "", "", 0, -1, in.now - seconds(6), false};
  });
  EXPECT_EQ(throughObserver(input),
            (ReasonList{"observer_schema_invalid", "observer_session_id_invalid", "observer_not_screenpipe",
                        "observer_host_mismatch", "observer_hardware_mismatch", "observer_campaign_mismatch",
                        "observer_lease_mismatch", "observer_case_mismatch", "observer_lease_generation_mismatch",
                        "observer_stop_epoch_mismatch", "observer_safe_metadata_required", "observer_heartbeat_stale",
                        "stop_state_missing"}));
}

TEST(ObserverChecks, JudgeTheHeartbeatsAgeInEveryPhaseButCleanup) {
  const Instant now = referenceInstant();
  // Both sides of the window are inclusive: 5 s of age or lead passes, and 1 µs beyond either
  // fails.
  const struct {
    const char* name;
    Instant heartbeatAt;
    bool stale;
  } rows[] = {
      {"now", now, false},
      {"5 s old", now - seconds(5), false},
      {"just over 5 s old", now - seconds(5) - microseconds(1), true},
      {"5 s ahead", now + seconds(5), false},
      {"just over 5 s ahead", now + seconds(5) + microseconds(1), true},
      // The age of the farthest instants is out of range; it must be judged, not overflow.
      {"earliest instant", Instant::min(), true},
      {"latest instant", Instant::max(), true},
  };
  for (const std::string& phase : everyPhaseText()) {
    // Only cleanup skips the age rule, so there even the extreme instants give no stale code. The
    // invalid phase text is judged like any other phase.
    const bool judged = phase != "ui-test-cleanup";
    for (const auto& row : rows) {
      SCOPED_TRACE(phase + " / " + row.name);
      const Input input =
          changed(askingIn(valid(), phase), [&](Input& in) { in.observer->heartbeatAt = row.heartbeatAt; });
      EXPECT_EQ(
          throughObserver(input),
          joined(phaseCodes(phase), joined(judged && row.stale ? ReasonList{"observer_heartbeat_stale"} : ReasonList{},
                                           {"stop_state_missing"})));
    }
  }
  // The farthest instants also as `now`, against a heartbeat at the other end.
  for (const Instant extreme : {Instant::min(), Instant::max()}) {
    Input input = valid();
    // The heartbeat goes to the opposite extreme from now, which gives the widest possible gap.
    // That gap must still read as stale.
    input.observer->heartbeatAt = extreme == Instant::min() ? Instant::max() : Instant::min();
    input.now = extreme;
    const ReasonList reasons = throughObserver(input);
    // Moving now to an extreme can trip other time rules as well, so only the presence of the
    // stale code is checked.
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), "observer_heartbeat_stale"), reasons.end());
  }
}

// --- Group 14: stop latch -----------------------------------------------------------------------

TEST(StopLatchChecks, GiveEveryCodeInOrder) {
  const Input input = changed(valid(), [](Input& in) {
    // Wrong schema version, empty host, epoch -1 and a set latch. The expected list fixes group
    // 14's order. Epoch -1 gives both the invalid-epoch code and a mismatch with the lease and
    // heartbeat epochs.
    in.stopState = MacUiQaStopState{"orv-macos-ui-qa-stop-state/v2", "", -1, true, Instant::min()};
  });
  EXPECT_EQ(throughStopLatch(input), (ReasonList{"stop_schema_invalid", "stop_host_mismatch", "stop_latched",
                                                 "stop_epoch_invalid", "stop_epoch_mismatch", "permit_missing"}));
}

TEST(StopLatchChecks, BlockEveryPhaseButCleanup) {
  for (const std::string& phase : everyPhaseText()) {
    SCOPED_TRACE(phase);
    // A latched stop must block every phase, the invalid phase text included, except cleanup,
    // which gets only the closing missing-permit code.
    const Input input = changed(askingIn(valid(), phase), [](Input& in) { in.stopState->latched = true; });
    EXPECT_EQ(throughStopLatch(input),
              joined(phaseCodes(phase), phase == "ui-test-cleanup" ? ReasonList{"permit_missing"}
                                                                   : ReasonList{"stop_latched", "permit_missing"}));
  }
}

TEST(StopLatchChecks, ReportBadEpochsAndGenerationsOnlyWhereTheyAreJudged) {
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"stop epoch 0, latched",
       [](Input& in) {
         // Epoch 0 in all three records raises no epoch code, only the latch. So 0 is accepted
         // where -1 is not.
         in.lease->stopEpoch = 0;
         in.observer->stopEpoch = 0;
         in.stopState->stopEpoch = 0;
         in.stopState->latched = true;
       },
       {"stop_latched"}},
      {"stop epoch 0, latched, in cleanup",
       [](Input& in) {
         in = askingIn(std::move(in), "ui-test-cleanup");
         // In cleanup a set latch raises nothing at all.
         in.stopState->latched = true;
       },
       {}},
      // Lease and heartbeat carry the same bad epoch: only the stop state's own test fails.
      {"stop epoch -1 everywhere",
       [](Input& in) {
         in.lease->stopEpoch = -1;
         in.observer->stopEpoch = -1;
         in.stopState->stopEpoch = -1;
       },
       {"stop_epoch_invalid"}},
      {"stop epoch -1 in the stop state only",
       [](Input& in) { in.stopState->stopEpoch = -1; },
       {"stop_epoch_invalid", "stop_epoch_mismatch"}},
      {"stop epoch 1 in the stop state only", [](Input& in) { in.stopState->stopEpoch = 1; }, {"stop_epoch_mismatch"}},
      {"lease generation 0 in lease and heartbeat",
       [](Input& in) {
         // Lease generation 0, shared with the heartbeat, gives only the lease's own code. With
         // the lease alone at 0, the heartbeat's mismatch code follows it.
         in.lease->leaseGeneration = 0;
         in.observer->leaseGeneration = 0;
       },
       {"lease_generation_invalid"}},
      {"lease generation -1 in lease and heartbeat",
       [](Input& in) {
         in.lease->leaseGeneration = -1;
         in.observer->leaseGeneration = -1;
       },
       {"lease_generation_invalid"}},
      {"lease generation 0 in the lease only",
       [](Input& in) { in.lease->leaseGeneration = 0; },
       {"lease_generation_invalid", "observer_lease_generation_mismatch"}},
      {"run generation 0", [](Input& in) { in.lease->runGeneration = 0; }, {"run_generation_invalid"}},
      {"run generation -1", [](Input& in) { in.lease->runGeneration = -1; }, {"run_generation_invalid"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each expected list gets the closing missing-permit code appended, which marks that the run
    // went through the stop-latch group.
    EXPECT_EQ(throughStopLatch(changed(valid(), row.change)), joined(row.reasons, {"permit_missing"}));
  }
}

}  // namespace
}  // namespace orv::uiqa
