/*
 * Tests MacUiQaAuthorizationValidator::validate, which turns an authorization input into an
 * ordered list of reason codes and, in the results checked here, the permit's action budget only
 * when the list is empty. The tests follow the validator's order. First come five groups of
 * findings: phase and action, host, case, candidate, and candidate seal. Then comes a chain of
 * required records, where the first absent record stops validation, with the file and toolchain
 * checks placed between those stops. expectThroughGroup5 relies on that order: it removes the
 * authorizer so that nothing after group 5 can add a code. appendRootFileReasons and
 * appendToolchainReasons are also checked on their own against fixed suffix and code lists.
 */
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "core/uiqa/validation/MacUiQaAuthorizationPhase.h"
#include "core/uiqa/validation/MacUiQaAuthorizationValidator.h"

#include "tests/core/uiqa/UiQaAuthorizationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::uiqa {
namespace {

namespace validator = MacUiQaAuthorizationValidator;
using Input = MacUiQaAuthorizationInput;
using Phase = MacUiQaAuthorizationPhase;
using test::changed;
using test::digest;
using test::inPhase;
using test::joined;
using test::referenceInstant;
using test::validInput;
using test::withoutMember;

// Every authorized result in this file must carry exactly this budget, the relaunch case's
// expected budget, which the valid fixture's permit also carries.
const MacUiQaActionBudget relaunchBudget = MacUiQaCase(MacUiQaCase::relaunch).expectedActionBudget();

// The whole list, in order, and whether the result carries a budget (the permit's, when it does).
void expectResult(const MacUiQaAuthorizationResult& result, const ReasonList& reasons, bool budget) {
  // Compared as whole vectors, so order and duplicates both matter.
  EXPECT_EQ(result.reasons, reasons);
  if (budget) {
    EXPECT_TRUE(result.actionBudget == relaunchBudget);
  } else {
    EXPECT_FALSE(result.actionBudget.has_value());
  }
}

// Validates the input without its authorizer facts, so the validation stops right after group 5 and no
// later group can add to what groups 1 to 5 found. `reasons` are those groups' codes.
void expectThroughGroup5(const Input& input, ReasonList reasons) {
  // With the authorizer removed, its stop is the last code. For example, a case fault alone gives
  // {case_not_allowlisted, root_authorizer_missing}.
  reasons.push_back("root_authorizer_missing");
  // No budget is expected, because every stop in the stop test denies.
  expectResult(validator::validate(withoutMember(input, &Input::authorizer)), reasons, false);
}

TEST(AuthorizationValidator, AcceptsTheValidInputWithThePermitsBudget) {
  // validInput builds its records from `now`, so the input must stay valid both at the reference
  // instant and at a point far after it.
  for (const Instant now : {referenceInstant(), test::secondsAfterReference(987'654'321)}) {
    expectResult(validator::validate(validInput(now)), {}, true);
  }
}

// --- Phases and results ---------------------------------------------------------------------------

TEST(AuthorizationPhase, ConvertsOnlyItsExactTexts) {
  // Round trip: each phase's raw text converts back to the same phase.
  for (const Phase phase : Phase::allCases()) {
    EXPECT_EQ(Phase::fromRawValue(phase.rawValue()), phase);
  }
  EXPECT_EQ(Phase::allCases().size(), 5u);
  // Matching is exact, so a change of case, a space on either side, underscores or empty text all
  // fail.
  for (const std::string text : {"UI-TEST-ACTION", "ui-test-action ", " ui-test-action", "ui_test_action", ""}) {
    EXPECT_FALSE(Phase::fromRawValue(text).has_value()) << text;
  }
}

TEST(AuthorizationPhase, CarriesTheRulesOfEachPhase) {
  // One row per phase. The flags say whether the phase expects an already consumed permit, needs
  // an authenticated peer, and enforces observer age together with the stop latch. Only cleanup
  // skips the last flag, and only action and cleanup expect a consumed permit.
  const struct {
    Phase phase;
    std::string_view text;
    bool consumed;
    bool peer;
    bool observerAgeAndLatch;
  } rows[] = {
      {Phase::runnerPreflight, "runner-preflight", false, false, true},
      {Phase::rootRun, "root-run", false, false, true},
      {Phase::uiTestPrelaunch, "ui-test-prelaunch", false, true, true},
      {Phase::uiTestAction, "ui-test-action", true, true, true},
      {Phase::uiTestCleanup, "ui-test-cleanup", true, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.phase.rawValue(), row.text);
    EXPECT_EQ(row.phase.expectsConsumedPermit(), row.consumed);
    EXPECT_EQ(row.phase.requiresAuthenticatedPeer(), row.peer);
    EXPECT_EQ(row.phase.enforcesObserverAgeAndStopLatch(), row.observerAgeAndLatch);
  }
}

TEST(AuthorizationResult, ComparesCodesInOrderAndTheBudget) {
  const MacUiQaAuthorizationResult authorized{{}, relaunchBudget};
  EXPECT_TRUE(authorized.isAuthorized());
  // Authorization depends only on the list being empty, so a result with no budget still counts as
  // authorized.
  EXPECT_TRUE((MacUiQaAuthorizationResult{{}, std::nullopt}).isAuthorized());
  // Any code denies, even when a budget is present.
  EXPECT_FALSE((MacUiQaAuthorizationResult{{"case_not_allowlisted"}, relaunchBudget}).isAuthorized());

  const MacUiQaAuthorizationResult ab{{"a", "b"}, std::nullopt};
  EXPECT_TRUE(ab == (MacUiQaAuthorizationResult{{"a", "b"}, std::nullopt}));
  // Codes are compared in order, so the same codes in reverse are unequal.
  EXPECT_FALSE(ab == (MacUiQaAuthorizationResult{{"b", "a"}, std::nullopt}));
  EXPECT_FALSE(ab == (MacUiQaAuthorizationResult{{"a"}, std::nullopt}));
  EXPECT_FALSE(authorized == (MacUiQaAuthorizationResult{{}, std::nullopt}));
  MacUiQaActionBudget other = relaunchBudget;
  // A single differing budget field is enough to make two results unequal.
  other.serviceActivation = 1;
  EXPECT_FALSE(authorized == (MacUiQaAuthorizationResult{{}, other}));
}

// --- Group 1: phase and requested action --------------------------------------------------------

TEST(AuthorizationValidator, JudgesTheActionByPhase) {
  // Rows show the action rules. runner-preflight, root-run and prelaunch must have no action.
  // ui-test-action takes exactly launch or serviceActivation. Cleanup takes exactly terminate and
  // reports its own cleanup code otherwise. An unknown phase text gives only the phase code.
  const struct {
    std::string phase;
    std::optional<std::string> action;
    ReasonList reasons;
  } rows[] = {
      {"runner-preflight", std::nullopt, {}},
      {"runner-preflight", "launch", {"authorization_action_invalid"}},
      {"root-run", std::nullopt, {}},
      {"root-run", "", {"authorization_action_invalid"}},
      {"ui-test-prelaunch", std::nullopt, {}},
      {"ui-test-prelaunch", "terminate", {"authorization_action_invalid"}},
      {"ui-test-action", "launch", {}},
      {"ui-test-action", "serviceActivation", {}},
      {"ui-test-action", "terminate", {"authorization_action_invalid"}},
      {"ui-test-action", "Launch", {"authorization_action_invalid"}},
      {"ui-test-action", std::nullopt, {"authorization_action_invalid"}},
      {"ui-test-cleanup", "terminate", {}},
      {"ui-test-cleanup", "launch", {"cleanup_action_invalid"}},
      {"ui-test-cleanup", std::nullopt, {"cleanup_action_invalid"}},
      // A text that names no phase: its code alone, whatever the action.
      {"UI-TEST-ACTION", "launch", {"authorization_phase_invalid"}},
      {"ui-test-action ", "launch", {"authorization_phase_invalid"}},
      {"ui-test-cleanup", "terminate ", {"cleanup_action_invalid"}},
      {"", "terminate", {"authorization_phase_invalid"}},
      {"no-phase", std::nullopt, {"authorization_phase_invalid"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.phase + " / " + row.action.value_or("(absent)"));
    // The ledger agrees with the phase, as the authorizer's would.
    Input input = inPhase(validInput(referenceInstant()), row.phase, row.action);
    const std::optional<Phase> phase = Phase::fromRawValue(row.phase);
    // The ledger is made to match the phase: consumed for phases that expect a consumed permit and
    // also for unknown texts. This keeps ledger codes out of each row's expected list.
    input.permitLedger->consumed = !phase || phase->expectsConsumedPermit();
    // A row with no codes must authorize and carry the budget, and a row with any code must carry
    // none.
    expectResult(validator::validate(input), row.reasons, row.reasons.empty());
  }
}

TEST(AuthorizationValidator, ReportsAPhaseThatNamesNoneFirst) {
  // Root-Run names no phase, so the terminate action is not judged. The group 3 case fault still
  // follows the phase code.
  Input input = inPhase(validInput(referenceInstant()), "Root-Run", "terminate");
  input.requestedCase = "testWelcome";
  expectThroughGroup5(input, {"authorization_phase_invalid", "case_not_allowlisted"});
}

// --- Groups 2 and 3: host and case --------------------------------------------------------------

TEST(AuthorizationValidator, JudgesTheHostAndItsTestingUser) {
  // Capitals in the leading digits of an otherwise lowercase digest, so letter case is the only
  // fault.
  const std::string upper = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef";
  const struct {
    const char* name;
    std::function<void(MacUiQaHostFacts&)> change;
    ReasonList reasons;
  } rows[] = {
      {"digest with capitals",
       [&](auto& h) { h.hardwareIdentitySha256 = upper; },
       {"hardware_identity_digest_invalid", "host_id_mismatch"}},
      {"digest of 63 digits",
       [](auto& h) { h.hardwareIdentitySha256.pop_back(); },
       {"hardware_identity_digest_invalid", "host_id_mismatch"}},
      {"digest and host id empty",
       [](auto& h) {
         // With both fields empty, only the digest code appears. The capitalised-digest row, by
         // contrast, also reports host_id_mismatch.
         h.hardwareIdentitySha256.clear();
         h.hostId.clear();
       },
       {"hardware_identity_digest_invalid"}},
      {"other host id", [](auto& h) { h.hostId = "orv-qa-host:" + digest('0', 32); }, {"host_id_mismatch"}},
      {"host id in capitals",
       [](auto& h) { h.hostId = "ORV-QA-HOST:0123456789abcdef0123456789abcdef"; },
       {"host_id_mismatch"}},
      {"effective user in capitals", [](auto& h) { h.effectiveUser = "Testing"; }, {"effective_user_not_testing"}},
      {"console user", [](auto& h) { h.consoleUser = "admin"; }, {"console_user_not_testing"}},
      {"root with matching console ids",
       [](auto& h) {
         // Matching console ids are not enough: uid 0 is refused.
         h.effectiveUid = 0;
         h.consoleUid = 0;
       },
       {"testing_numeric_identity_invalid"}},
      {"group 0",
       [](auto& h) {
         // Group 0 is refused in the same way, even when both gids agree.
         h.effectiveGid = 0;
         h.consoleGid = 0;
       },
       {"testing_numeric_identity_invalid"}},
      {"console uid differs", [](auto& h) { h.consoleUid = 503; }, {"testing_numeric_identity_invalid"}},
      {"console gid differs", [](auto& h) { h.consoleGid = 21; }, {"testing_numeric_identity_invalid"}},
      {"aqua session 0", [](auto& h) { h.aquaSessionId = 0; }, {"testing_aqua_session_invalid"}},
      {"aqua session negative", [](auto& h) { h.aquaSessionId = -1; }, {"testing_aqua_session_invalid"}},
      {"everything",
       [](auto& h) { h = {"", "x", "root", "root", -1, -1, 0, 0, 0}; },
       {"hardware_identity_digest_invalid", "effective_user_not_testing", "console_user_not_testing",
        "testing_numeric_identity_invalid", "testing_aqua_session_invalid"}},
  };
  // Each row changes only the host facts of a valid input, so only group 2's codes come before the
  // stop code.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expectThroughGroup5(changed(validInput(referenceInstant()), [&](Input& in) { row.change(in.hostFacts); }),
                        row.reasons);
  }
}

TEST(AuthorizationValidator, AllowsOnlyTheFiveCases) {
  // Every case in allCases passes group 3 without any code.
  for (const MacUiQaCase testCase : MacUiQaCase::allCases()) {
    expectThroughGroup5(changed(validInput(referenceInstant()),
                                [&](Input& in) { in.requestedCase = std::string(testCase.rawValue()); }),
                        {});
  }
  // Near misses: empty text, a short name, the full name in lowercase, and the full name with a
  // trailing space.
  for (const std::string text : {"", "relaunch", "testrelaunchretainsonlyisolatednonsecretfirstrunstate",
                                 "testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState "}) {
    SCOPED_TRACE(text);
    expectThroughGroup5(changed(validInput(referenceInstant()), [&](Input& in) { in.requestedCase = text; }),
                        {"case_not_allowlisted"});
  }
}

// --- Group 4: candidate -------------------------------------------------------------------------

const ReasonList allCandidateDigestCodes{
    "candidate_preparation_receipt_hash_invalid", "candidate_executable_hash_invalid",
    "candidate_info_plist_hash_invalid",          "candidate_launch_graph_manifest_hash_invalid",
    "candidate_xctestrun_hash_invalid",           "candidate_xctestrun_semantic_hash_invalid",
    "candidate_app_bundle_tree_hash_invalid",     "candidate_approval_payload_hash_invalid",
    "candidate_test_products_tree_hash_invalid",  "candidate_macho_launch_graph_hash_invalid",
    "candidate_runner_bundle_tree_hash_invalid",  "candidate_runner_executable_hash_invalid",
    "candidate_test_bundle_tree_hash_invalid",    "candidate_test_executable_hash_invalid",
};

TEST(AuthorizationValidator, ChecksTheDigestsRightAfterTheGitIds) {
  // Without a seal, so that no seal comparison adds to the list.
  const Input input = changed(withoutMember(validInput(referenceInstant()), &Input::candidateSeal), [](Input& in) {
    // Keeps only the candidate's two ids, its bundle id and its harness mode, and clears
    // everything else. The remaining codes show the digest codes following the source sha, tree
    // object and cdhash codes.
    const MacUiQaCandidate sound = in.candidate;
    in.candidate = MacUiQaCandidate{};
    in.candidate.candidateId = sound.candidateId;
    in.candidate.approvalId = sound.approvalId;
    in.candidate.bundleIdentifier = sound.bundleIdentifier;
    in.candidate.harnessMode = sound.harnessMode;
  });
  // A missing seal still reports candidate_seal_missing after group 4, and the stop code comes
  // after that.
  expectThroughGroup5(input, joined(joined({"candidate_source_sha_invalid", "candidate_source_tree_object_invalid",
                                            "candidate_test_executable_cdhash_invalid"},
                                           allCandidateDigestCodes),
                                    {"candidate_seal_missing"}));

  // Every text empty: the ids, bundle id and harness mode come first.
  expectThroughGroup5(
      changed(withoutMember(validInput(referenceInstant()), &Input::candidateSeal),
              [](Input& in) { in.candidate = MacUiQaCandidate{}; }),
      joined(joined({"candidate_id_invalid", "candidate_approval_id_invalid", "candidate_bundle_id_invalid",
                     "candidate_harness_mode_invalid", "candidate_source_sha_invalid",
                     "candidate_source_tree_object_invalid", "candidate_test_executable_cdhash_invalid"},
                    allCandidateDigestCodes),
             {"candidate_seal_missing"}));
}

TEST(AuthorizationValidator, JudgesTheCandidatesFields) {
  // A digest that begins with capitals and is otherwise lowercase digits, so only its form is
  // wrong.
  const std::string upper = "ABCDEF" + digest('3', 58);
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"candidate id with a slash",
       [](Input& in) { in.candidate.candidateId = "candidate/9"; },
       {"candidate_id_invalid"}},
      {"approval id starting with a dash",
       [](Input& in) { in.candidate.approvalId = "-approval"; },
       {"candidate_approval_id_invalid"}},
      {"production bundle id",
       [](Input& in) { in.candidate.bundleIdentifier = "com.orvane.mac"; },
       {"candidate_bundle_id_invalid"}},
      {"other harness mode",
       [](Input& in) { in.candidate.harnessMode = "read-only-first-run-smoke-v2"; },
       {"candidate_harness_mode_invalid"}},
      {"source sha of 64 digits",
       [](Input& in) { in.candidate.sourceSha = digest('1'); },
       {"candidate_source_sha_invalid"}},
      {"cdhash with capitals",
       [](Input& in) { in.candidate.testExecutableCdHash = digest('F', 40); },
       {"candidate_test_executable_cdhash_invalid"}},
      {"executable digest with capitals",
       [&](Input& in) { in.candidate.executableSha256 = upper; },
       {"candidate_executable_hash_invalid"}},
      // The seal carries the same value: only group 4 reports its form.
      {"app tree digest with capitals on both sides",
       [&](Input& in) {
         in.candidate.appBundleTreeSha256 = upper;
         in.candidateSeal->appBundleTreeSha256 = upper;
       },
       {"candidate_app_bundle_tree_hash_invalid"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expectThroughGroup5(changed(validInput(referenceInstant()), row.change), row.reasons);
  }
}

TEST(AuthorizationValidator, RefusesCandidatesInTheApplicationsFolder) {
  const struct {
    std::string bundlePath;
    bool refused;
  } rows[] = {
      {"/Applications/Orvane.app", true},
      {"/Applications/Orvane Dev.app", true},
      {"/Applications/QA/Orvane Dev.app", true},
      {"/Applications/", true},
      {"/Applications/\xff", true},
      {"/Applications", false},
      {"/applications/Orvane.app", false},
      {"Applications/Orvane.app", false},
      {"/Users/testing/Applications/Orvane.app", false},
      {"/Volumes/QA/Applications/Orvane Dev.app", false},
      {std::string(MacUiQaFixedPaths::sealedBundle), false},
  };
  // Refused only under the exact, case-sensitive /Applications/ prefix including its slash, even
  // with an invalid UTF-8 tail. Bare /Applications, lowercase, relative paths and Applications
  // folders deeper in the tree all pass.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bundlePath);
    expectThroughGroup5(
        changed(validInput(referenceInstant()), [&](Input& in) { in.candidate.bundlePath = row.bundlePath; }),
        row.refused ? ReasonList{"production_candidate_forbidden"} : ReasonList{});
  }
}

// --- Group 5: candidate seal --------------------------------------------------------------------

TEST(AuthorizationValidator, GivesEverySealCodeInOrder) {
  const Input input = changed(validInput(referenceInstant()), [](Input& in) {
    // Every fact wrong, every path one level off, every digest measured otherwise.
    MacUiQaCandidateSeal& s = *in.candidateSeal;
    // Ends in a slash, which on its own is enough to reject a root path, as the exact-match test
    // shows.
    const std::string wrong = "/Library/Application Support/OrvaneQA/v1/active/";
    s.rootPath = wrong;
    s.uid = 501;
    s.permissions = 0755;
    s.isDirectory = false;
    s.isSymbolicLink = true;
    s.allEntriesRootOwned = false;
    s.containsWritableEntry = true;
    s.allSymbolicLinksConfined = false;
    s.containsExtendedAcl = s.containsSpecialModeBits = s.containsMultiplyLinkedFile = s.containsSpecialFile =
        s.containsExtendedAttributes = s.containsUnexpectedFileFlags = true;
    s.ancestorsSafe = false;
    // All eight expected paths get the same wrong value, so each path check fails once.
    for (std::string* path : {&s.launchGraphManifestPath, &s.appBundlePath, &s.xctestrunPath, &s.testProductsPath,
                              &s.runnerBundlePath, &s.runnerExecutablePath, &s.testBundlePath, &s.testExecutablePath}) {
      *path = wrong;
    }
    // The ten measured digests are replaced by a well-formed digest that differs from the
    // candidate's, so each gives a mismatch code rather than a form code.
    for (std::string* measured :
         {&s.launchGraphManifestSha256, &s.appBundleTreeSha256, &s.xctestrunSha256, &s.xctestrunSemanticSha256,
          &s.testProductsTreeSha256, &s.machOLaunchGraphSha256, &s.runnerBundleTreeSha256, &s.runnerExecutableSha256,
          &s.testBundleTreeSha256, &s.testExecutableSha256}) {
      *measured = digest('1');
    }
  });
  // Thirty-three faults give thirty-three codes in this order: root facts, tree-wide flags,
  // ancestors, then paths, then digests.
  expectThroughGroup5(input, {"candidate_seal_root_invalid",
                              "candidate_seal_not_root_owned",
                              "candidate_seal_permissions_invalid",
                              "candidate_seal_not_directory",
                              "candidate_seal_root_symlink_forbidden",
                              "candidate_seal_symlink_escape",
                              "candidate_seal_entry_owner_invalid",
                              "candidate_seal_writable_entry",
                              "candidate_seal_extended_acl",
                              "candidate_seal_special_mode_bits",
                              "candidate_seal_multiply_linked_file",
                              "candidate_seal_special_file",
                              "candidate_seal_extended_attributes",
                              "candidate_seal_file_flags",
                              "candidate_seal_ancestors_unsafe",
                              "candidate_seal_launch_graph_manifest_path_invalid",
                              "candidate_seal_app_bundle_path_invalid",
                              "candidate_seal_xctestrun_path_invalid",
                              "candidate_seal_test_products_path_invalid",
                              "candidate_seal_runner_bundle_path_invalid",
                              "candidate_seal_runner_executable_path_invalid",
                              "candidate_seal_test_bundle_path_invalid",
                              "candidate_seal_test_executable_path_invalid",
                              "candidate_seal_launch_graph_manifest_hash_mismatch",
                              "candidate_seal_app_bundle_tree_hash_mismatch",
                              "candidate_seal_xctestrun_hash_mismatch",
                              "candidate_seal_xctestrun_semantic_hash_mismatch",
                              "candidate_seal_test_products_tree_hash_mismatch",
                              "candidate_seal_macho_launch_graph_hash_mismatch",
                              "candidate_seal_runner_bundle_tree_hash_mismatch",
                              "candidate_seal_runner_executable_hash_mismatch",
                              "candidate_seal_test_bundle_tree_hash_mismatch",
                              "candidate_seal_test_executable_hash_mismatch"});
}

TEST(AuthorizationValidator, JudgesTheSealExactly) {
  const struct {
    const char* name;
    std::function<void(MacUiQaCandidateSeal&)> change;
    ReasonList reasons;
  } rows[] = {
      {"root with a trailing slash", [](auto& s) { s.rootPath += "/"; }, {"candidate_seal_root_invalid"}},
      {"uid -1", [](auto& s) { s.uid = -1; }, {"candidate_seal_not_root_owned"}},
      {"mode 0755", [](auto& s) { s.permissions = 0755; }, {"candidate_seal_permissions_invalid"}},
      {"mode 04555", [](auto& s) { s.permissions = 04555; }, {"candidate_seal_permissions_invalid"}},
      {"mode 0444", [](auto& s) { s.permissions = 0444; }, {"candidate_seal_permissions_invalid"}},
      {"root a symbolic link whose links escape",
       [](auto& s) {
         // Both link faults together give both codes, with the root symlink code first.
         s.isSymbolicLink = true;
         s.allSymbolicLinksConfined = false;
       },
       {"candidate_seal_root_symlink_forbidden", "candidate_seal_symlink_escape"}},
      {"test executable one level up",
       [](auto& s) { s.testExecutablePath = std::string(MacUiQaFixedPaths::sealedTestBundle) + "/OrvaneUITests"; },
       {"candidate_seal_test_executable_path_invalid"}},
      {"runner tree measured otherwise",
       [](auto& s) { s.runnerBundleTreeSha256 = digest('0'); },
       {"candidate_seal_runner_bundle_tree_hash_mismatch"}},
      {"semantic digest in capitals",
       [](auto& s) { s.xctestrunSemanticSha256 = digest('A'); },
       {"candidate_seal_xctestrun_semantic_hash_mismatch"}},
  };
  // Each row gives exactly one code: a trailing slash, uid -1, any mode other than the expected
  // one (including setuid 04555 and read-only 0444), a path one level up, or a digest differing
  // only in letter case, which is reported as a mismatch.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expectThroughGroup5(changed(validInput(referenceInstant()), [&](Input& in) { row.change(*in.candidateSeal); }),
                        row.reasons);
  }
}

// --- Stops and finish ---------------------------------------------------------------------------

TEST(AuthorizationValidator, StopsAtTheFirstAbsentRecordWithoutABudget) {
  const struct {
    const char* name;
    std::function<void(Input&)> remove;
    const char* code;
  } rows[] = {
      {"authorizer", [](Input& in) { in.authorizer.reset(); }, "root_authorizer_missing"},
      {"launch daemon", [](Input& in) { in.launchDaemon.reset(); }, "launch_daemon_missing"},
      {"approval public key", [](Input& in) { in.approvalPublicKey.reset(); }, "approval_public_key_missing"},
      {"toolchain", [](Input& in) { in.toolchain.reset(); }, "toolchain_missing_or_malformed"},
      {"enrollment", [](Input& in) { in.enrollment.reset(); }, "enrollment_missing"},
      {"approval file", [](Input& in) { in.approvalFile.reset(); }, "approval_missing"},
      {"approval", [](Input& in) { in.approval.reset(); }, "approval_missing"},
      {"approval verification", [](Input& in) { in.approvalVerification.reset(); }, "approval_missing"},
      {"lease", [](Input& in) { in.lease.reset(); }, "lease_missing"},
      {"observer", [](Input& in) { in.observer.reset(); }, "observer_missing"},
      {"stop state", [](Input& in) { in.stopState.reset(); }, "stop_state_missing"},
      {"permit", [](Input& in) { in.permit.reset(); }, "permit_missing"},
      {"permit ledger", [](Input& in) { in.permitLedger.reset(); }, "ledger_missing_or_malformed"},
      {"authenticated peer", [](Input& in) { in.authenticatedPeer.reset(); }, "peer_missing_or_malformed"},
      // The earliest absent record decides, whatever else is missing after it.
      {"everything optional",
       [](Input& in) {
         in = Input{in.now,       in.requestedCase,   in.hostFacts, in.candidate, in.candidateSeal, std::nullopt,
                    std::nullopt, std::nullopt,       std::nullopt, std::nullopt, std::nullopt,     std::nullopt,
                    in.phase,     in.requestedAction, std::nullopt, std::nullopt, std::nullopt,     std::nullopt,
                    std::nullopt, std::nullopt,       std::nullopt};
       },
       "root_authorizer_missing"},
      {"approval after the lease",
       [](Input& in) {
         // The approval comes before the lease in the chain, so its code is the one reported even
         // though the lease is removed first here.
         in.lease.reset();
         in.approval.reset();
       },
       "approval_missing"},
  };
  // Each row must yield exactly one code and no budget. This shows that nothing earlier found a
  // fault and that nothing after the stop ran. The approval file, the approval and its
  // verification all share approval_missing.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expectResult(validator::validate(changed(validInput(referenceInstant()), row.remove)), {row.code}, false);
  }
}

TEST(AuthorizationValidator, NeedsThePeerOnlyInTheUiTestPhases) {
  const struct {
    std::string phase;
    std::optional<std::string> action;
    ReasonList reasons;
  } rows[] = {
      {"runner-preflight", std::nullopt, {}},
      {"root-run", std::nullopt, {}},
      {"ui-test-prelaunch", std::nullopt, {"peer_missing_or_malformed"}},
      {"ui-test-action", "launch", {"peer_missing_or_malformed"}},
      {"ui-test-cleanup", "terminate", {"peer_missing_or_malformed"}},
      {"ui-test-actions", "launch", {"authorization_phase_invalid"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.phase);
    // Without the peer, only the three UI test phases stop on it. An unknown phase text gets only
    // its own code, so the peer is not demanded for it.
    Input input =
        inPhase(withoutMember(validInput(referenceInstant()), &Input::authenticatedPeer), row.phase, row.action);
    const std::optional<Phase> phase = Phase::fromRawValue(row.phase);
    // The same ledger alignment as in the action test, so the peer is the only possible stop.
    input.permitLedger->consumed = !phase || phase->expectsConsumedPermit();
    expectResult(validator::validate(input), row.reasons, row.reasons.empty());
  }
}

TEST(AuthorizationValidator, KeepsEarlierFindingsBeforeAStop) {
  // Groups 1 to 5 stand before the first stop.
  expectResult(validator::validate(changed(validInput(referenceInstant()),
                                           [](Input& in) {
                                             // One fault in each of groups 1 to 5, followed by the
                                             // first stop. Every finding is kept ahead of the stop
                                             // code.
                                             in.phase = "preflight";
                                             in.hostFacts.aquaSessionId = 0;
                                             in.requestedCase = "";
                                             in.candidate.harnessMode = "";
                                             in.candidateSeal->uid = 501;
                                             in.authorizer.reset();
                                           })),
               {"authorization_phase_invalid", "testing_aqua_session_invalid", "case_not_allowlisted",
                "candidate_harness_mode_invalid", "candidate_seal_not_root_owned", "root_authorizer_missing"},
               false);
  // A missing seal is a finding: the validation goes on to the stops and the end.
  expectResult(validator::validate(withoutMember(validInput(referenceInstant()), &Input::candidateSeal)),
               {"candidate_seal_missing"}, false);
  // Both the seal finding and the later lease stop appear, because a missing seal does not stop
  // validation.
  expectResult(validator::validate(
                   withoutMember(withoutMember(validInput(referenceInstant()), &Input::candidateSeal), &Input::lease)),
               {"candidate_seal_missing", "lease_missing"}, false);
  // The file checks run between the stops, not after them as a block.
  expectResult(validator::validate(changed(validInput(referenceInstant()),
                                           [](Input& in) {
                                             // The authorizer's file code comes before the launch
                                             // daemon stop, not after all the stops.
                                             in.authorizer->isRootOwned = false;
                                             in.launchDaemon.reset();
                                           })),
               {"root_authorizer_not_root_owned", "launch_daemon_missing"}, false);
}

TEST(AuthorizationValidator, NeverThrowsOnIllFormedText) {
  Input input = validInput(referenceInstant());
  // Invalid UTF-8 bytes placed around an /Applications/ fragment, fed to every text check below.
  const std::string bad = "\xff\xfe/Applications/\xc3";
  input.phase = bad;
  input.requestedAction = bad;
  input.requestedCase = bad;
  input.hostFacts.hostId = bad;
  input.hostFacts.effectiveUser = bad;
  input.candidate.bundlePath = bad;
  input.candidate.candidateId = bad;
  input.candidateSeal->rootPath = bad;
  input.candidateSeal->testExecutableSha256 = bad;
  MacUiQaAuthorizationResult result;
  // validate must turn ill-formed text into a denial without throwing.
  ASSERT_NO_THROW(result = validator::validate(input));
  EXPECT_FALSE(result.isAuthorized());
  EXPECT_FALSE(result.actionBudget.has_value());
}

// --- Groups 6 to 9 and 11: root-owned files and toolchain ---------------------------------------

struct RootFile {
  // Code prefix for this file, joined with each suffix.
  const char* prefix;
  // The fixed path the file must have.
  std::string_view path;
  // The only mode accepted for this file.
  int64_t mode;
  // Selects which optional facts record of the input the validator reads for this file.
  std::optional<MacUiQaAuthorizerFacts> Input::*member;
  // The stop that follows the file's checks, so later groups cannot add to the list.
  std::function<void(Input&)> stopAfter;
  // The single code that follows this file's codes once stopAfter has run.
  const char* stopCode;
};

// The four root-owned files in the order they are checked. Each stopAfter removes the record
// checked next: the launch daemon, the key, the toolchain, and the lease after the approval file.
const RootFile rootFiles[] = {
    {"root_authorizer", MacUiQaFixedPaths::authorizer, 0755, &Input::authorizer,
     [](Input& in) { in.launchDaemon.reset(); }, "launch_daemon_missing"},
    {"launch_daemon", MacUiQaFixedPaths::launchDaemon, 0644, &Input::launchDaemon,
     [](Input& in) { in.approvalPublicKey.reset(); }, "approval_public_key_missing"},
    {"approval_public_key", MacUiQaFixedPaths::approvalPublicKey, 0444, &Input::approvalPublicKey,
     [](Input& in) { in.toolchain.reset(); }, "toolchain_missing_or_malformed"},
    {"approval", MacUiQaFixedPaths::approval, 0600, &Input::approvalFile, [](Input& in) { in.lease.reset(); },
     "lease_missing"},
};

// The twelve suffixes in the order appendRootFileReasons emits them.
const char* const rootFileSuffixes[] = {
    "_path_invalid",         "_hash_invalid",        "_not_root_owned", "_permissions_invalid",
    "_not_regular_file",     "_symlink_forbidden",   "_extended_acl",   "_special_mode_bits",
    "_multiply_linked_file", "_extended_attributes", "_file_flags",     "_ancestors_unsafe",
};

// Facts that fail all twelve checks at once. The initialiser is positional, so its order follows
// the member order of MacUiQaAuthorizerFacts.
MacUiQaAuthorizerFacts brokenFile() {
  return {"/tmp/elsewhere", "", false, 0777, false, true, true, true, true, true, true, false};
}

TEST(RootFileChecks, GiveAllTwelveCodesInOrderForEachFile) {
  for (const RootFile& file : rootFiles) {
    SCOPED_TRACE(file.prefix);
    ReasonList codes;
    for (const char* suffix : rootFileSuffixes) codes.push_back(std::string(file.prefix) + suffix);

    // The earlier entry shows that the function appends to the list and does not replace it.
    ReasonList reasons{"earlier"};
    validator::appendRootFileReasons(file.prefix, brokenFile(), file.path, file.mode, reasons);
    EXPECT_EQ(reasons, joined({"earlier"}, codes));

    // In place: right where the validator checks that file.
    Input input = validInput(referenceInstant());
    // The broken facts replace the record and the next record is removed, so only the stop follows
    // the file's twelve codes.
    input.*file.member = brokenFile();
    file.stopAfter(input);
    expectResult(validator::validate(input), joined(codes, {file.stopCode}), false);
  }
}

TEST(RootFileChecks, CompareExactly) {
  const RootFile& authorizer = rootFiles[0];
  const MacUiQaAuthorizerFacts sound = *validInput(referenceInstant()).authorizer;
  const struct {
    const char* name;
    std::function<void(MacUiQaAuthorizerFacts&)> change;
    ReasonList reasons;
  } rows[] = {
      {"sound", [](auto&) {}, {}},
      {"trailing slash", [](auto& f) { f.path += "/"; }, {"root_authorizer_path_invalid"}},
      {"path in capitals",
       [](auto& f) { f.path = "/USR/local/libexec/orv-macos-ui-qa-authorizer"; },
       {"root_authorizer_path_invalid"}},
      {"digest with a capital", [](auto& f) { f.sha256 = "A" + digest('a', 63); }, {"root_authorizer_hash_invalid"}},
      {"digest of 63 digits", [](auto& f) { f.sha256 = digest('a', 63); }, {"root_authorizer_hash_invalid"}},
      {"mode 0775", [](auto& f) { f.permissions = 0775; }, {"root_authorizer_permissions_invalid"}},
      {"mode 04755", [](auto& f) { f.permissions = 04755; }, {"root_authorizer_permissions_invalid"}},
      {"mode 0555", [](auto& f) { f.permissions = 0555; }, {"root_authorizer_permissions_invalid"}},
      {"mode as a file type and mode",
       [](auto& f) { f.permissions = 0100755; },
       {"root_authorizer_permissions_invalid"}},
  };
  // The mode must equal 0755 exactly. Group-writable 0775, setuid 04755, read-only 0555, and
  // 0100755, which carries file-type bits, are all refused.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MacUiQaAuthorizerFacts facts = sound;
    row.change(facts);
    ReasonList reasons;
    validator::appendRootFileReasons(authorizer.prefix, facts, authorizer.path, authorizer.mode, reasons);
    EXPECT_EQ(reasons, row.reasons);
  }
}

const ReasonList allToolchainCodes{
    "toolchain_path_invalid",        "toolchain_hash_invalid",
    "toolchain_not_root_owned",      "toolchain_root_symlink_forbidden",
    "toolchain_entry_owner_invalid", "toolchain_symlink_escape",
    "toolchain_writable_entry",      "toolchain_extended_acl",
    "toolchain_special_mode_bits",   "toolchain_multiply_linked_file",
    "toolchain_special_file",        "toolchain_extended_attributes",
    "toolchain_file_flags",          "toolchain_ancestors_unsafe",
    "toolchain_signature_invalid",
};

// Starts from the sample toolchain and breaks every property, so each of the fifteen codes fires
// once.
MacUiQaToolchainFacts brokenToolchain() {
  MacUiQaToolchainFacts t = test::sampleToolchain();
  t.developerRootPath = "/Applications/Xcode.app";
  t.developerDirPath = "/Applications/Xcode.app/Contents/Developer";
  // All three paths are changed, yet only one toolchain_path_invalid code results.
  t.xcodebuildPath = "/usr/bin/xcodebuild";
  t.xcodebuildSha256 = "";
  t.toolchainTreeSha256 = digest('E');
  t.uid = 501;
  t.rootIsSymbolicLink = true;
  t.allEntriesRootOwned = false;
  t.allSymbolicLinksConfined = false;
  t.containsWritableEntry = true;
  t.containsExtendedAcl = true;
  t.containsSpecialModeBits = true;
  t.containsMultiplyLinkedFile = true;
  t.containsSpecialFile = true;
  t.containsForbiddenExtendedAttributes = true;
  t.containsUnexpectedFileFlags = true;
  t.ancestorsSafe = false;
  t.codeSignatureValid = false;
  return t;
}

TEST(ToolchainChecks, GiveAllFifteenCodesInOrder) {
  // The earlier entry again shows appending, with the fifteen codes in their fixed order.
  ReasonList reasons{"earlier"};
  validator::appendToolchainReasons(brokenToolchain(), reasons);
  EXPECT_EQ(reasons, joined({"earlier"}, allToolchainCodes));

  // In place: after the approval public key's file codes, before the enrollment.
  expectResult(validator::validate(changed(validInput(referenceInstant()),
                                           [](Input& in) {
                                             // A file code just before the toolchain, and the
                                             // enrollment removed just after it, place the
                                             // toolchain codes between the key's checks and the
                                             // enrollment stop.
                                             in.approvalPublicKey->hasExtendedAcl = true;
                                             in.toolchain = brokenToolchain();
                                             in.enrollment.reset();
                                           })),
               joined(joined({"approval_public_key_extended_acl"}, allToolchainCodes), {"enrollment_missing"}), false);
}

TEST(ToolchainChecks, CompareExactlyAndReportPathsAndDigestsOnce) {
  const struct {
    const char* name;
    std::function<void(MacUiQaToolchainFacts&)> change;
    ReasonList reasons;
  } rows[] = {
      {"sound", [](auto&) {}, {}},
      {"developer root with a trailing slash", [](auto& t) { t.developerRootPath += "/"; }, {"toolchain_path_invalid"}},
      {"developer folder elsewhere",
       [](auto& t) { t.developerDirPath = "/Applications/Xcode-beta.app/Developer"; },
       {"toolchain_path_invalid"}},
      {"build tool with a doubled slash",
       [](auto& t) { t.xcodebuildPath = "/Applications/Xcode-beta.app/Contents/Developer//usr/bin/xcodebuild"; },
       {"toolchain_path_invalid"}},
      {"all three paths",
       [](auto& t) {
         // Three wrong paths still give a single path code, and two bad digests likewise give a
         // single hash code below.
         t.developerRootPath = "/a";
         t.developerDirPath = "/b";
         t.xcodebuildPath = "/c";
       },
       {"toolchain_path_invalid"}},
      {"build tool digest of 63 digits",
       [](auto& t) { t.xcodebuildSha256 = digest('d', 63); },
       {"toolchain_hash_invalid"}},
      {"tree digest with a capital",
       [](auto& t) { t.toolchainTreeSha256 = "E" + digest('e', 63); },
       {"toolchain_hash_invalid"}},
      {"both digests",
       [](auto& t) {
         t.xcodebuildSha256 = "";
         t.toolchainTreeSha256 = "";
       },
       {"toolchain_hash_invalid"}},
      {"uid -1", [](auto& t) { t.uid = -1; }, {"toolchain_not_root_owned"}},
      {"unsigned", [](auto& t) { t.codeSignatureValid = false; }, {"toolchain_signature_invalid"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the sample toolchain, so only its own change can add a code.
    MacUiQaToolchainFacts toolchain = test::sampleToolchain();
    row.change(toolchain);
    ReasonList reasons;
    validator::appendToolchainReasons(toolchain, reasons);
    EXPECT_EQ(reasons, row.reasons);
  }
}

}  // namespace
}  // namespace orv::uiqa
