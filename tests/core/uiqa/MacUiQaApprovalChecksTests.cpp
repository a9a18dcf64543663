/*
 * Tests the approval checks of UI QA authorization. Each row changes a copy of the valid fixture
 * and expects the exact, ordered list of reason codes that appendApprovalReasons adds. resign
 * recomputes the approval payload's digest and writes it into the approval, the verification and
 * the candidate, so a signed change shows only its own mismatch. The pair table lists the
 * candidate fields the approval must match, in reporting order, each with its code. Two further
 * tests check that codes are appended behind earlier ones and where they fall in the full validate
 * order.
 */
#include "core/uiqa/contracts/MacUiQaApprovalPayloadContract.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "core/uiqa/validation/MacUiQaAuthorizationValidator.h"

#include "support/Base64.h"
#include "tests/core/uiqa/UiQaAuthorizationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orv::uiqa {
namespace {

namespace validator = MacUiQaAuthorizationValidator;
using Input = MacUiQaAuthorizationInput;
using std::chrono::microseconds;
using std::chrono::seconds;
using test::digest;
using test::joined;
using test::referenceInstant;
using test::validInput;

const Instant now = referenceInstant();

// The optional approval, verification, toolchain and enrollment are dereferenced, so each must
// hold a value. New codes go behind whatever the caller passes in.
ReasonList approvalReasons(const Input& in, ReasonList reasons = {}) {
  validator::appendApprovalReasons(*in.approval, *in.approvalVerification, in.candidate, *in.toolchain, *in.enrollment,
                                   in.now, reasons);
  return reasons;
}

// The approval signed again after a change, as its signer would: the recorded digest, the verified
// one and the candidate's are the new payload's.
void resign(Input& in) {
  // The digest is computed over the approval's current fields. Writing it to all three places
  // keeps every digest comparison quiet except the one a row means to break.
  const std::string payloadDigest = MacUiQaApprovalPayloadContract::sha256(*in.approval);
  in.approval->signedPayloadSha256 = payloadDigest;
  in.approvalVerification->signedPayloadSha256 = payloadDigest;
  in.candidate.approvalPayloadSha256 = payloadDigest;
}

// A change to the approval's signed fields, signed again so that only the change shows.
std::function<void(Input&)> signedChange(std::function<void(MacUiQaCandidateApproval&)> change) {
  // change is captured by value, so the returned function stays usable after signedChange returns.
  return [change](Input& in) {
    change(*in.approval);
    resign(in);
  };
}

std::string base64OfBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // Bytes 0, 7, 14, and so on, wrapping at 256. 64 bytes encode to 88 characters ending "==", 63
  // bytes to 84 with no padding, and 65 bytes to 88 ending "=".
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  return base64Encoded(bytes);
}

// The candidate fields the approval names, in the pair order, with the code each gives.
struct Pair {
  // A pointer to a candidate member, so one loop can change and report every pair.
  std::string MacUiQaCandidate::*candidate;
  const char* code;
};
// The rows are compared as whole lists, so this order must be the order in which the codes are
// reported.
const Pair pairs[] = {
    {&MacUiQaCandidate::sourceSha, "approval_source_sha_mismatch"},
    {&MacUiQaCandidate::sourceTreeObject, "approval_source_tree_mismatch"},
    {&MacUiQaCandidate::candidateId, "approval_candidate_id_mismatch"},
    {&MacUiQaCandidate::bundleIdentifier, "approval_bundle_id_mismatch"},
    {&MacUiQaCandidate::harnessMode, "approval_harness_mode_mismatch"},
    {&MacUiQaCandidate::preparationReceiptSha256, "approval_preparation_receipt_mismatch"},
    {&MacUiQaCandidate::launchGraphManifestSha256, "approval_launch_graph_manifest_mismatch"},
    {&MacUiQaCandidate::xctestrunSha256, "approval_xctestrun_mismatch"},
    {&MacUiQaCandidate::xctestrunSemanticSha256, "approval_xctestrun_semantics_mismatch"},
    {&MacUiQaCandidate::appBundleTreeSha256, "approval_app_tree_mismatch"},
    {&MacUiQaCandidate::testProductsTreeSha256, "approval_test_products_tree_mismatch"},
    {&MacUiQaCandidate::machOLaunchGraphSha256, "approval_macho_graph_mismatch"},
    {&MacUiQaCandidate::runnerBundleTreeSha256, "approval_runner_tree_mismatch"},
    {&MacUiQaCandidate::runnerExecutableSha256, "approval_runner_executable_mismatch"},
    {&MacUiQaCandidate::testBundleTreeSha256, "approval_test_bundle_tree_mismatch"},
    {&MacUiQaCandidate::testExecutableSha256, "approval_test_executable_mismatch"},
    {&MacUiQaCandidate::testExecutableCdHash, "approval_test_executable_cdhash_mismatch"},
};

void changeEveryPair(Input& in) {
  // The candidate is not part of the approval payload, so appending "0" to each field needs no
  // re-signing and yields exactly the pair codes.
  for (const Pair& pair : pairs) in.candidate.*pair.candidate += "0";
}

ReasonList pairCodes() {
  ReasonList codes;
  for (const Pair& pair : pairs) codes.emplace_back(pair.code);
  return codes;
}

TEST(ApprovalChecks, GiveTheWholeListForEachCase) {
  const struct {
    const char* name;
    std::function<void(Input&)> change;
    ReasonList reasons;
  } rows[] = {
      {"the valid input", [](Input&) {}, {}},

      // Steps 1 to 6, with what a signed change drags along.
      {"another schema",
       signedChange([](auto& a) { a.schema = "orv-macos-ui-qa-candidate-approval/v2"; }),
       {"approval_schema_invalid"}},
      {"an id starting with a dash, the candidate's too",
       [](Input& in) {
         // The candidate's approvalId is changed as well, so candidate_approval_mismatch stays out
         // of the list.
         in.approval->approvalId = "-approval";
         in.candidate.approvalId = "-approval";
         resign(in);
       },
       {"approval_id_invalid"}},
      {"another signing key",
       signedChange([](auto& a) { a.signingKeyId = "approval-key:2"; }),
       {"approval_signing_key_mismatch", "approval_verification_signer_mismatch"}},
      {"the algorithm in capitals",
       signedChange([](auto& a) { a.signatureAlgorithm = "Ed25519"; }),
       {"approval_signature_algorithm_invalid"}},
      {"a recorded digest that is not the computed one, verified as recorded",
       [](Input& in) {
         // The verification agrees with the recorded digest and still reports a mismatch, because
         // it is also held against the computed digest.
         in.approval->signedPayloadSha256 = digest('e');
         in.approvalVerification->signedPayloadSha256 = digest('e');
         in.candidate.approvalPayloadSha256 = digest('e');
       },
       {"approval_canonical_payload_mismatch", "approval_verification_payload_mismatch"}},
      {"the computed digest in capitals, everywhere",
       [](Input& in) {
         std::string upper = in.approval->signedPayloadSha256;
         // A digest in capitals fails the format check and no longer equals the lowercase computed
         // digest, which adds both mismatch codes.
         std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
         in.approval->signedPayloadSha256 = upper;
         in.approvalVerification->signedPayloadSha256 = upper;
         in.candidate.approvalPayloadSha256 = upper;
       },
       {"approval_payload_digest_invalid", "approval_canonical_payload_mismatch",
        "approval_verification_payload_mismatch"}},
      // Only text built in memory can be ill-formed; the verification is then held against the recorded
      // digest alone.
      {"a text that is not UTF-8",
       [](Input& in) { in.approval->campaignId = "campaign-\xff"; },
       {"approval_canonical_payload_invalid"}},
      {"a text that is not UTF-8, verified over another digest",
       [](Input& in) {
         // campaignId is part of the payload, so the invalid byte stops a canonical payload from
         // being built. Only the recorded digest is then left to compare against.
         in.approval->campaignId = "campaign-\xff";
         in.approvalVerification->signedPayloadSha256 = digest('e');
       },
       {"approval_canonical_payload_invalid", "approval_verification_payload_mismatch"}},

      // Step 7: strict Base64 of exactly 64 bytes.
      {"a padded 88-character signature of other bytes",
       [](Input& in) { in.approval->signatureBase64 = base64OfBytes(64); },
       {}},
      {"a signature of 63 bytes",
       [](Input& in) { in.approval->signatureBase64 = base64OfBytes(63); },
       {"approval_signature_invalid"}},
      {"a signature of 65 bytes, also 88 characters",
       [](Input& in) { in.approval->signatureBase64 = base64OfBytes(65); },
       {"approval_signature_invalid"}},
      {"an empty signature", [](Input& in) { in.approval->signatureBase64 = ""; }, {"approval_signature_invalid"}},
      {"a signature broken over two lines",
       [](Input& in) { in.approval->signatureBase64 = base64OfBytes(64).insert(44, "\n"); },
       {"approval_signature_invalid"}},
      {"a signature with a final line break",
       [](Input& in) { in.approval->signatureBase64 = base64OfBytes(64) + "\n"; },
       {"approval_signature_invalid"}},
      {"a signature without its padding",
       [](Input& in) { in.approval->signatureBase64 = base64OfBytes(64).substr(0, 86); },
       {"approval_signature_invalid"}},
      {"a signature in the URL alphabet",
       [](Input& in) { in.approval->signatureBase64 = std::string(85, '-') + "A=="; },
       {"approval_signature_invalid"}},

      // Steps 8 to 11: the caller's verification.
      {"a signature not verified, everything else matching",
       [](Input& in) { in.approvalVerification->signatureVerified = false; },
       {"approval_signature_not_verified"}},
      {"verified with another public key",
       [](Input& in) { in.approvalVerification->publicKeySha256 = digest('1'); },
       {"approval_verification_key_mismatch"}},
      {"verified over another digest",
       [](Input& in) { in.approvalVerification->signedPayloadSha256 = digest('e'); },
       {"approval_verification_payload_mismatch"}},
      {"verified for another signer",
       [](Input& in) { in.approvalVerification->signingKeyId = "approval-key:2"; },
       {"approval_verification_signer_mismatch"}},

      // Step 12 and the pair table.
      {"a candidate naming another approval",
       [](Input& in) { in.candidate.approvalId = "approval-6"; },
       {"candidate_approval_mismatch"}},
      {"a candidate recording another payload digest",
       [](Input& in) { in.candidate.approvalPayloadSha256 = digest('e'); },
       {"candidate_approval_mismatch"}},
      {"a candidate naming another approval and digest",
       [](Input& in) {
         in.candidate.approvalId = "approval-6";
         in.candidate.approvalPayloadSha256 = digest('e');
       },
       {"candidate_approval_mismatch"}},
      {"a candidate differing in every pair", changeEveryPair, pairCodes()},
      {"pairs between the candidate's code and the toolchain's",
       [](Input& in) {
         changeEveryPair(in);
         in.candidate.approvalId = "approval-6";
         // These toolchain and profile changes are signed, so they show only as toolchain and
         // profile codes, after the candidate and pair codes.
         in.approval->developerDirPath = "/Applications/Xcode.app/Contents/Developer";
         in.approval->executionProfileId = "user-spawn";
         resign(in);
       },
       joined({{"candidate_approval_mismatch"},
               pairCodes(),
               {"approval_toolchain_mismatch", "approval_execution_profile_mismatch"}})},

      // Steps 14 and 15.
      {"another developer folder and build tool digest, reported once",
       signedChange([](auto& a) {
         // Two toolchain differences together give a single toolchain code.
         a.developerDirPath = "/Applications/Xcode-beta.app/Contents/Developer/";
         a.xcodebuildSha256 = digest('3');
       }),
       {"approval_toolchain_mismatch"}},
      {"a toolchain tree measured otherwise",
       [](Input& in) { in.toolchain->toolchainTreeSha256 = digest('3'); },
       {"approval_toolchain_mismatch"}},
      {"a build tool at another path",
       [](Input& in) { in.toolchain->xcodebuildPath = "/usr/bin/xcodebuild"; },
       {"approval_toolchain_mismatch"}},
      {"another execution profile",
       signedChange([](auto& a) { a.executionProfileId = "root-posix-spawn-xcodebuild-v2"; }),
       {"approval_execution_profile_mismatch"}},

      // Steps 16 and 17: the time window and the lifetime.
      {"issued exactly 5 s ahead", signedChange([](auto& a) { a.issuedAt = now + seconds(5); }), {}},
      {"issued just over 5 s ahead",
       signedChange([](auto& a) { a.issuedAt = now + seconds(5) + microseconds(1); }),
       {"approval_not_yet_valid"}},
      {"expiring just after now", signedChange([](auto& a) { a.expiresAt = now + microseconds(1); }), {}},
      {"expiring now", signedChange([](auto& a) { a.expiresAt = now; }), {"approval_expired"}},
      {"a lifetime of exactly 600 s", signedChange([](auto& a) { a.expiresAt = a.issuedAt + seconds(600); }), {}},
      {"a lifetime just past 600 s",
       signedChange([](auto& a) { a.expiresAt = a.issuedAt + seconds(600) + microseconds(1); }),
       {"approval_ttl_exceeds_limit"}},
      {"expiring when issued",
       signedChange([](auto& a) { a.expiresAt = a.issuedAt; }),
       {"approval_expired", "approval_time_window_invalid"}},
      {"expiring when issued, at now",
       signedChange([](auto& a) {
         a.issuedAt = now;
         a.expiresAt = now;
       }),
       {"approval_expired", "approval_time_window_invalid"}},
      {"a window ending before it begins, in the future",
       signedChange([](auto& a) {
         a.issuedAt = now + seconds(10);
         // An expiry before issuance reports all three time codes, each check reading the window
         // on its own.
         a.expiresAt = now - seconds(10);
       }),
       {"approval_not_yet_valid", "approval_expired", "approval_time_window_invalid"}},

      // A failed first step stops nothing: every later step still reports.
      {"an empty approval",
       [](Input& in) {
         // Epoch times are not ahead of now, so only expired and window-invalid are reported, not
         // not-yet-valid. The verification is untouched, which explains why signature_not_verified
         // and key_mismatch are absent.
         in.approval = MacUiQaCandidateApproval{};
         in.approval->issuedAt = Instant{};
         in.approval->expiresAt = Instant{};
       },
       joined({{"approval_schema_invalid", "approval_id_invalid", "approval_signing_key_mismatch",
                "approval_signature_algorithm_invalid", "approval_payload_digest_invalid",
                "approval_canonical_payload_mismatch", "approval_signature_invalid",
                "approval_verification_payload_mismatch", "approval_verification_signer_mismatch",
                "candidate_approval_mismatch"},
               pairCodes(),
               {"approval_toolchain_mismatch", "approval_execution_profile_mismatch", "approval_expired",
                "approval_time_window_invalid"}})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // test::changed applies the row's change to a fresh valid input, so rows do not affect one
    // another.
    EXPECT_EQ(approvalReasons(test::changed(validInput(now), row.change)), row.reasons);
  }
}

TEST(ApprovalChecks, AppendBehindEarlierCodesWithoutRemovingRepeats) {
  Input in = validInput(now);
  in.approval->schema = "";
  resign(in);
  // An earlier approval_schema_invalid is kept and a second one is appended; codes are never
  // deduplicated.
  EXPECT_EQ(approvalReasons(in, {"host_id_mismatch", "approval_schema_invalid"}),
            (ReasonList{"host_id_mismatch", "approval_schema_invalid", "approval_schema_invalid"}));
}

TEST(ApprovalChecks, RunInGroup11BetweenTheApprovalFileAndTheLease) {
  // Three independent faults show validate's group order: the approval file, then the approval
  // checks, then the lease.
  const auto result = validator::validate(test::changed(validInput(now), [](Input& in) {
    in.approvalFile->isRootOwned = false;
    in.approvalVerification->signatureVerified = false;
    in.lease.reset();
  }));
  EXPECT_EQ(result.reasons,
            (ReasonList{"approval_not_root_owned", "approval_signature_not_verified", "lease_missing"}));
  // The sample's recorded digest is not its payload's: the valid input gives nothing only because it
  // carries the computed one.
  EXPECT_EQ(approvalReasons(test::sampleInput(now)),
            (ReasonList{"approval_canonical_payload_mismatch", "approval_verification_payload_mismatch"}));
}

}  // namespace
}  // namespace orv::uiqa
