/*
 * Tests how ten fact and candidate records are read from JSON, written back and compared. Each
 * record has a Sample with a complete JSON text and its top-level member count. Helpers parse that
 * text, decode it, or decode it after replacing or removing one member at a JSON pointer. A typed
 * test checks that writing a decoded record gives back exactly the sample's members, in order.
 * Tables then check which type and range changes the decoder rejects, that strings compare by
 * canonical Unicode equivalence, and that one differing field breaks equality.
 */
#include "core/uiqa/contracts/MacUiQaPreparationReceipt.h"
#include "core/uiqa/records/MacUiQaAuthenticatedPeer.h"
#include "core/uiqa/records/MacUiQaFileMetadataFields.h"
#include "core/uiqa/records/MacUiQaPermitLedger.h"
#include "core/uiqa/records/MacUiQaPermitLedgerMetadata.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "core/uiqa/records/MacUiQaToolchainFacts.h"
#include "core/uiqa/validation/MacUiQaApprovalVerification.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "core/uiqa/validation/MacUiQaCandidateApproval.h"
#include "core/uiqa/validation/MacUiQaCandidateSeal.h"

#include "tests/core/uiqa/UiQaFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace orv::uiqa {
namespace {

// A complete, plausible JSON form of each record, its members in field order.
template <typename Record>
struct Sample;

// Ledger sample; its metadata member is itself an object, whose ten members
// Sample<MacUiQaPermitLedgerMetadata> reuses.
template <>
struct Sample<MacUiQaPermitLedger> {
  // Counts top-level members only, so the nested metadata object counts as one of the seventeen.
  static constexpr std::size_t members = 17;
  // Digests are 64 hex characters. The capability channel binding digest, runSessionId and
  // runGeneration recur in the peer sample with the same values.
  static constexpr const char* text =
      R"({"schema":"orv-macos-ui-qa-permit-ledger/v1",)"
      R"("path":"/var/db/com.orvane.qa-authorizer/v1/permits/consumed","metadata":{"uid":0,"permissions":448,)"
      R"("isDirectory":true,"isSymbolicLink":false,"hasExtendedAcl":false,"hasSpecialModeBits":false,)"
      R"("hasMultipleHardLinks":false,"hasExtendedAttributes":false,"hasUnexpectedFileFlags":false,)"
      R"("ancestorsSafe":true},"permitId":"permit-0001",)"
      R"("nonceSha256":"1111111111111111111111111111111111111111111111111111111111111111","consumed":false,)"
      R"("capabilityChannelBindingSha256":"2222222222222222222222222222222222222222222222222222222222222222",)"
      R"("runSessionId":"run-session-7","runGeneration":3,"allEntriesRootOwned":true,)"
      R"("containsWritableEntry":false,"containsExtendedAcl":false,"containsSpecialModeBits":false,)"
      R"("containsMultiplyLinkedFile":false,"containsSpecialFile":false,"containsSymbolicLink":false,)"
      R"("ancestorsSafe":true})";
};

template <>
struct Sample<MacUiQaToolchainFacts> {
  // Eighteen members, all scalars; the developer and xcodebuild paths and digests recur in the
  // approval sample.
  static constexpr std::size_t members = 18;
  static constexpr const char* text =
      R"({"developerRootPath":"/Applications/Xcode-beta.app",)"
      R"("developerDirPath":"/Applications/Xcode-beta.app/Contents/Developer",)"
      R"("xcodebuildPath":"/Applications/Xcode-beta.app/Contents/Developer/usr/bin/xcodebuild",)"
      R"("xcodebuildSha256":"3333333333333333333333333333333333333333333333333333333333333333",)"
      R"("toolchainTreeSha256":"4444444444444444444444444444444444444444444444444444444444444444","uid":0,)"
      R"("rootIsSymbolicLink":false,"allEntriesRootOwned":true,"allSymbolicLinksConfined":true,)"
      R"("containsWritableEntry":false,"containsExtendedAcl":false,"containsSpecialModeBits":false,)"
      R"("containsMultiplyLinkedFile":false,"containsSpecialFile":false,)"
      R"("containsForbiddenExtendedAttributes":false,"containsUnexpectedFileFlags":false,)"
      R"("ancestorsSafe":true,"codeSignatureValid":true})";
};

template <>
struct Sample<MacUiQaAuthenticatedPeer> {
  // Ten members. The channel binding digest, run session and generation match the ledger sample,
  // and the cdhash matches the candidate's testExecutableCdHash.
  static constexpr std::size_t members = 10;
  static constexpr const char* text =
      R"({"auditTokenAuthenticated":true,"inheritedCapabilityChannel":true,)"
      R"("capabilityChannelBindingSha256":"2222222222222222222222222222222222222222222222222222222222222222",)"
      R"("codeIdentityVerified":true,"testExecutableCdHash":"cccccccccccccccccccccccccccccccccccccccc",)"
      R"("runSessionId":"run-session-7","runGeneration":3,"authenticatedProcessGroup":true,)"
      R"("effectiveUid":501,"effectiveGid":20})";
};

template <>
struct Sample<MacUiQaTerminalRuntimeIdentity> {
  static constexpr std::size_t members = 16;
  // processStartTimeMicros is a JSON string. The decoding table shows that this is required,
  // because the same digits as a number fail to decode.
  static constexpr const char* text =
      R"({"processId":4242,"processStartTimeMicros":"1772366400123456",)"
      R"("auditTokenSha256":"5555555555555555555555555555555555555555555555555555555555555555",)"
      R"("auditTokenPidVersion":17,)"
      R"("executablePath":"/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app/Contents/MacOS/Orvane",)"
      R"("executableSha256":"6666666666666666666666666666666666666666666666666666666666666666",)"
      R"("executableCdHash":"dddddddddddddddddddddddddddddddddddddddd",)"
      R"("bundleIdentifier":"com.orvane.mac.dev","effectiveUid":501,"effectiveGid":20,"aquaSessionId":100008,)"
      R"("processGroupId":4240,"discoveredByRootDaemon":true,"descendantOfAuthenticatedProcessGroup":true,)"
      R"("auditTokenAuthenticated":true,"codeIdentityVerified":true})";
};

template <>
struct Sample<MacUiQaCandidate> {
  // Twenty-five members, each one a string, which the all-empty candidate test relies on when it
  // expects 25 empty strings.
  static constexpr std::size_t members = 25;
  // The approvalId and approvalPayloadSha256 values match the approval sample's approvalId and
  // signedPayloadSha256.
  static constexpr const char* text =
      R"({"candidateId":"candidate-2026-03-01","sourceSha":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
      R"("bundlePath":"/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app",)"
      R"("bundleIdentifier":"com.orvane.mac.dev",)"
      R"("preparationReceiptSha256":"7777777777777777777777777777777777777777777777777777777777777777",)"
      R"("executableSha256":"6666666666666666666666666666666666666666666666666666666666666666",)"
      R"("infoPlistSha256":"8888888888888888888888888888888888888888888888888888888888888888",)"
      R"("harnessMode":"read-only-first-run-smoke-v1",)"
      R"("launchGraphManifestPath":"/Library/Application Support/OrvaneQA/v1/active/launch-graph-manifest.json",)"
      R"("launchGraphManifestSha256":"9999999999999999999999999999999999999999999999999999999999999999",)"
      R"("xctestrunPath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/OrvaneUITests.xctestrun",)"
      R"("xctestrunSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",)"
      R"("xctestrunSemanticSha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
      R"("appBundleTreeSha256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",)"
      R"("runnerBundleTreeSha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",)"
      R"("runnerExecutableSha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",)"
      R"("testBundleTreeSha256":"0000000000000000000000000000000000000000000000000000000000000000",)"
      R"("testExecutableSha256":"0101010101010101010101010101010101010101010101010101010101010101",)"
      R"("sourceTreeObject":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","approvalId":"approval-0001",)"
      R"("approvalPayloadSha256":"0202020202020202020202020202020202020202020202020202020202020202",)"
      R"("testProductsPath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts",)"
      R"("testProductsTreeSha256":"0303030303030303030303030303030303030303030303030303030303030303",)"
      R"("machOLaunchGraphSha256":"0404040404040404040404040404040404040404040404040404040404040404",)"
      R"("testExecutableCdHash":"cccccccccccccccccccccccccccccccccccccccc"})";
};

template <>
struct Sample<MacUiQaCandidateSeal> {
  // Thirty-three members. The sealed paths and tree digests equal those in the candidate and
  // receipt samples.
  static constexpr std::size_t members = 33;
  static constexpr const char* text =
      R"({"rootPath":"/Library/Application Support/OrvaneQA/v1/active","uid":0,"permissions":365,)"
      R"("isDirectory":true,"isSymbolicLink":false,"allEntriesRootOwned":true,"containsWritableEntry":false,)"
      R"("allSymbolicLinksConfined":true,)"
      R"("launchGraphManifestPath":"/Library/Application Support/OrvaneQA/v1/active/launch-graph-manifest.json",)"
      R"("launchGraphManifestSha256":"9999999999999999999999999999999999999999999999999999999999999999",)"
      R"("appBundlePath":"/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app",)"
      R"("appBundleTreeSha256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",)"
      R"("xctestrunPath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/OrvaneUITests.xctestrun",)"
      R"("xctestrunSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",)"
      R"("xctestrunSemanticSha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
      R"("runnerBundlePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app",)"
      R"("runnerBundleTreeSha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",)"
      R"("runnerExecutablePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/OrvaneUITests-Runner",)"
      R"("runnerExecutableSha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",)"
      R"("testBundlePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest",)"
      R"("testBundleTreeSha256":"0000000000000000000000000000000000000000000000000000000000000000",)"
      R"("testExecutablePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests",)"
      R"("testExecutableSha256":"0101010101010101010101010101010101010101010101010101010101010101",)"
      R"("containsExtendedAcl":false,"containsSpecialModeBits":false,"containsMultiplyLinkedFile":false,)"
      R"("containsSpecialFile":false,"containsExtendedAttributes":false,"containsUnexpectedFileFlags":false,)"
      R"("ancestorsSafe":true,)"
      R"("testProductsPath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts",)"
      R"("testProductsTreeSha256":"0303030303030303030303030303030303030303030303030303030303030303",)"
      R"("machOLaunchGraphSha256":"0404040404040404040404040404040404040404040404040404040404040404"})";
};

template <>
struct Sample<MacUiQaCandidateApproval> {
  static constexpr std::size_t members = 31;
  // Thirty-one members. The timestamp members are strings, and a number in their place fails to
  // decode.
  static constexpr const char* text =
      R"({"schema":"orv-macos-ui-qa-candidate-approval/v1","approvalId":"approval-0001",)"
      R"("signingKeyId":"qa-approval-key-1","signatureAlgorithm":"ed25519",)"
      R"("signedPayloadSha256":"0202020202020202020202020202020202020202020202020202020202020202",)"
      R"("signatureBase64":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==",)"
      R"("campaignId":"campaign-first-run","sourceSha":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
      R"("sourceTreeObject":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","candidateId":"candidate-2026-03-01",)"
      R"("bundleIdentifier":"com.orvane.mac.dev","harnessMode":"read-only-first-run-smoke-v1",)"
      R"("preparationReceiptSha256":"7777777777777777777777777777777777777777777777777777777777777777",)"
      R"("launchGraphManifestSha256":"9999999999999999999999999999999999999999999999999999999999999999",)"
      R"("xctestrunSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",)"
      R"("xctestrunSemanticSha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
      R"("appBundleTreeSha256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",)"
      R"("testProductsTreeSha256":"0303030303030303030303030303030303030303030303030303030303030303",)"
      R"("machOLaunchGraphSha256":"0404040404040404040404040404040404040404040404040404040404040404",)"
      R"("runnerBundleTreeSha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",)"
      R"("runnerExecutableSha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",)"
      R"("testBundleTreeSha256":"0000000000000000000000000000000000000000000000000000000000000000",)"
      R"("testExecutableSha256":"0101010101010101010101010101010101010101010101010101010101010101",)"
      R"("testExecutableCdHash":"cccccccccccccccccccccccccccccccccccccccc",)"
      R"("developerDirPath":"/Applications/Xcode-beta.app/Contents/Developer",)"
      R"("xcodebuildPath":"/Applications/Xcode-beta.app/Contents/Developer/usr/bin/xcodebuild",)"
      R"("xcodebuildSha256":"3333333333333333333333333333333333333333333333333333333333333333",)"
      R"("toolchainTreeSha256":"4444444444444444444444444444444444444444444444444444444444444444",)"
      R"("executionProfileId":"root-posix-spawn-xcodebuild-v1","issuedAt":"2026-03-01T12:00:00.250001Z",)"
      R"("expiresAt":"2026-03-01T12:09:59.999999Z"})";
};

template <>
struct Sample<MacUiQaApprovalVerification> {
  static constexpr std::size_t members = 4;
  // Four members; signedPayloadSha256 and signingKeyId match the approval sample.
  static constexpr const char* text =
      R"({"signatureVerified":true,)"
      R"("publicKeySha256":"0505050505050505050505050505050505050505050505050505050505050505",)"
      R"("signedPayloadSha256":"0202020202020202020202020202020202020202020202020202020202020202",)"
      R"("signingKeyId":"qa-approval-key-1"})";
};

template <>
struct Sample<MacUiQaPreparationReceipt> {
  // Forty-three members, including requiredSeparateGateIds, an array of two strings whose order is
  // part of equality.
  static constexpr std::size_t members = 43;
  // Most prepared paths are paired with a requiredSealed path, and the sealed ones equal the paths
  // in the seal sample.
  static constexpr const char* text =
      R"({"schema":"orv-macos-ui-qa-preparation/v1","gateId":"mac-ui-first-run-read-only/v1",)"
      R"("qualifiesRelease":false,"requiredSeparateGateIds":["mac-ui-dashboard-customer-core/v1",)"
      R"("macos-signed-distribution-customer-install/v1"],)"
      R"("sourceSha":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
      R"("sourceTreeObject":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",)"
      R"("sourceCommitObjectBase64":"dHJlZSBiYmJi","candidateKind":"development-ui-host",)"
      R"("requiresExternalCandidateApproval":true,)"
      R"("requiredApprovalSchema":"orv-macos-ui-qa-candidate-approval/v1",)"
      R"("bundlePath":"/Users/qa/build/prepared/Orvane Dev.app",)"
      R"("requiredSealedBundlePath":"/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app",)"
      R"("requiredSealedPreparationReceiptPath":"/Library/Application Support/OrvaneQA/v1/active/preparation-receipt.json",)"
      R"("launchGraphManifestPath":"/Users/qa/build/prepared/launch-graph-manifest.json",)"
      R"("requiredSealedLaunchGraphManifestPath":"/Library/Application Support/OrvaneQA/v1/active/launch-graph-manifest.json",)"
      R"("launchGraphManifestSha256":"9999999999999999999999999999999999999999999999999999999999999999",)"
      R"("bundleIdentifier":"com.orvane.mac.dev","harnessMode":"read-only-first-run-smoke-v1",)"
      R"("appExecutableSha256":"6666666666666666666666666666666666666666666666666666666666666666",)"
      R"("infoPlistSha256":"8888888888888888888888888888888888888888888888888888888888888888",)"
      R"("xctestrunPath":"/Users/qa/build/prepared/TestProducts/OrvaneUITests.xctestrun",)"
      R"("requiredSealedXctestrunPath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/OrvaneUITests.xctestrun",)"
      R"("xctestrunSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",)"
      R"("xctestrunSemanticSha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
      R"("coverageSourceMetadataNormalized":true,)"
      R"("appBundleTreeSha256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",)"
      R"("testProductsPath":"/Users/qa/build/prepared/TestProducts",)"
      R"("requiredSealedTestProductsPath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts",)"
      R"("testProductsTreeSha256":"0303030303030303030303030303030303030303030303030303030303030303",)"
      R"("machOLaunchGraphSha256":"0404040404040404040404040404040404040404040404040404040404040404",)"
      R"("runnerBundlePath":"/Users/qa/build/prepared/TestProducts/Debug/OrvaneUITests-Runner.app",)"
      R"("requiredSealedRunnerBundlePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app",)"
      R"("runnerBundleTreeSha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",)"
      R"("runnerExecutablePath":"/Users/qa/build/prepared/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/OrvaneUITests-Runner",)"
      R"("requiredSealedRunnerExecutablePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/OrvaneUITests-Runner",)"
      R"("runnerExecutableSha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",)"
      R"("testBundlePath":"/Users/qa/build/prepared/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest",)"
      R"("requiredSealedTestBundlePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest",)"
      R"("testBundleTreeSha256":"0000000000000000000000000000000000000000000000000000000000000000",)"
      R"("testExecutablePath":"/Users/qa/build/prepared/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests",)"
      R"("requiredSealedTestExecutablePath":"/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests",)"
      R"("testExecutableSha256":"0101010101010101010101010101010101010101010101010101010101010101",)"
      R"("testExecutableCdHash":"cccccccccccccccccccccccccccccccccccccccc"})";
};

// The ledger's metadata is sampled inside the ledger.
template <>
struct Sample<MacUiQaPermitLedgerMetadata> {
  // The same ten members as the ledger sample's metadata object.
  static constexpr std::size_t members = 10;
  // Takes the ledger sample's metadata member and dumps it to compact text. ordered_json keeps the
  // ledger's member order, so this text matches the field order the typed test checks.
  static inline const std::string textHolder =
      nlohmann::ordered_json::parse(Sample<MacUiQaPermitLedger>::text)["metadata"].dump();
  // Points into textHolder, which is declared first and so initialised first. textHolder is const,
  // so the pointer stays valid.
  static inline const char* text = textHolder.c_str();
};

template <typename Record>
JSON sampleJSON() {
  // Each call parses the text again, so callers get their own object to change.
  return parseJSON(Sample<Record>::text);
}

template <typename Record>
Record sampleRecord() {
  // A decoding failure here propagates as an exception and fails whichever test called it.
  return decodeRecord<Record>(sampleJSON<Record>());
}

// The sample with the member at `pointer` replaced by the JSON text `value`, or removed when it is null.
template <typename Record>
JSON changedSample(const char* pointer, const char* value) {
  JSON object = sampleJSON<Record>();
  // Every pointer in the tables starts with a slash. Each one names an object member, except one
  // row that names an array index.
  const JSON::json_pointer at(pointer);
  if (value == nullptr) {
    // Erasing the last token from its parent means "/metadata" removes the whole nested object,
    // while "/metadata/isDirectory" removes one key inside it. The key is a string, so removal
    // applies to object members.
    object[at.parent_pointer()].erase(at.back());
  } else {
    // operator[] with a pointer creates a missing member, so this replaces existing values and
    // also adds new ones such as "/metadata/extra". The value is JSON text, so "\"448\"" becomes a
    // string and "448" a number.
    object[at] = parseJSON(value);
  }
  return object;
}

template <typename Record>
bool decodesChanged(const char* pointer, const char* value) {
  try {
    // The decoded record is discarded; only whether decoding throws matters.
    decodeRecord<Record>(changedSample<Record>(pointer, value));
    return true;
  } catch (const JSONDecodingError&) {
    // Only JSONDecodingError counts as a rejection. Any other exception propagates and fails the
    // test instead of reading as false.
    return false;
  }
}

template <typename Record>
bool equalsSampleWhenChanged(const char* pointer, const char* value) {
  // A change that fails to decode throws here instead of returning, so every row using this helper
  // must hold a value the decoder accepts.
  const Record changed = decodeRecord<Record>(changedSample<Record>(pointer, value));
  const Record original = sampleRecord<Record>();
  // Checks that operator== is symmetric for this pair before its result is used.
  EXPECT_EQ(changed == original, original == changed) << pointer;
  // True means the change went unnoticed by equality.
  return changed == original;
}

template <typename Record>
bool equalWhenSetTo(const char* pointer, const char* left, const char* right) {
  // Both sides start from the same sample and differ only at pointer, so the result shows how that
  // one field compares.
  return decodeRecord<Record>(changedSample<Record>(pointer, left)) ==
         decodeRecord<Record>(changedSample<Record>(pointer, right));
}

// Empty fixture whose only job is to carry TypeParam for the typed suite.
template <typename Record>
class MacUiQaFactAndCandidateRecord : public ::testing::Test {};

using Records =
    ::testing::Types<MacUiQaPermitLedger, MacUiQaPermitLedgerMetadata, MacUiQaToolchainFacts, MacUiQaAuthenticatedPeer,
                     MacUiQaTerminalRuntimeIdentity, MacUiQaCandidate, MacUiQaCandidateSeal, MacUiQaCandidateApproval,
                     MacUiQaApprovalVerification, MacUiQaPreparationReceipt>;
// Runs each TYPED_TEST below once for every one of the ten record types.
TYPED_TEST_SUITE(MacUiQaFactAndCandidateRecord, Records);

TYPED_TEST(MacUiQaFactAndCandidateRecord, WritesBackEveryMemberInFieldOrderAndNothingElse) {
  using Record = TypeParam;
  JSON withExtra = sampleJSON<Record>();
  // An unknown member, which decoding must ignore and encoding must not bring back.
  withExtra["notAField"] = "dropped";
  const Record decoded = decodeRecord<Record>(withExtra);

  const nlohmann::ordered_json written = encodeRecord(decoded);
  // Matching the sample's count shows the extra member was dropped and nothing was added. For the
  // ledger the count is 17, because the nested metadata counts once.
  EXPECT_EQ(written.size(), Sample<Record>::members);
  // ordered_json objects compare their members in sequence, so this checks the order of keys as
  // well as the values.
  EXPECT_EQ(written, nlohmann::ordered_json::parse(Sample<Record>::text));
  test::expectRoundTrip(decoded);
  // Given the unmodified sample rather than withExtra, so the extra member plays no part there.
  test::expectEveryMemberRequired<Record>(sampleJSON<Record>());
}

// processId accepts 2147483647 but not 2147483648 or 4294967296, and processGroupId accepts
// -2147483648 but not -2147483649, which are the signed 32-bit bounds. auditTokenPidVersion
// accepts 4294967296, so its range is wider.
TEST(MacUiQaFactAndCandidateRecords, DecodingTable) {
  // Each row names a record for the failure message, a decodesChanged instantiation for that
  // record, the member to change and whether the changed JSON must still decode.
  const struct {
    const char* record;
    // A plain function pointer lets rows for different record types share one table.
    bool (*decodes)(const char* pointer, const char* value);
    const char* pointer;
    const char* value;  // null: the member is removed
    // True when the changed JSON must decode without a JSONDecodingError.
    bool decoded;
  } cases[] = {
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata", nullptr, false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata/isDirectory", nullptr, false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata", "[]", false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata/permissions", "\"448\"", false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata/isDirectory", "1", false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/consumed", "\"false\"", false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/runGeneration", "\"3\"", false},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/permitId", "1", false},
      // The schema id and the measured values are the validator's to judge, not the reader's.
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/schema", "\"orv-macos-ui-qa-run-permit/v1\"", true},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata/permissions", "960", true},
      {"ledger", decodesChanged<MacUiQaPermitLedger>, "/metadata/extra", "true", true},

      {"toolchain", decodesChanged<MacUiQaToolchainFacts>, "/codeSignatureValid", nullptr, false},
      {"toolchain", decodesChanged<MacUiQaToolchainFacts>, "/uid", "\"0\"", false},
      {"toolchain", decodesChanged<MacUiQaToolchainFacts>, "/rootIsSymbolicLink", "0", false},
      {"toolchain", decodesChanged<MacUiQaToolchainFacts>, "/xcodebuildSha256", "3", false},

      {"peer", decodesChanged<MacUiQaAuthenticatedPeer>, "/effectiveGid", nullptr, false},
      {"peer", decodesChanged<MacUiQaAuthenticatedPeer>, "/codeIdentityVerified", "\"true\"", false},
      {"peer", decodesChanged<MacUiQaAuthenticatedPeer>, "/runSessionId", "7", false},
      {"peer", decodesChanged<MacUiQaAuthenticatedPeer>, "/effectiveUid", "0", true},

      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processId", "4294967296", false},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processId", "2147483648", false},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processId", "2147483647", true},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processGroupId", "-2147483649", false},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processGroupId", "-2147483648", true},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/auditTokenPidVersion", "4294967296", true},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processStartTimeMicros",
       "1772366400123456", false},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/processStartTimeMicros", "\"0\"", true},
      {"runtime identity", decodesChanged<MacUiQaTerminalRuntimeIdentity>, "/codeIdentityVerified", nullptr, false},

      {"candidate", decodesChanged<MacUiQaCandidate>, "/testExecutableCdHash", nullptr, false},
      {"candidate", decodesChanged<MacUiQaCandidate>, "/approvalId", "1", false},
      {"candidate", decodesChanged<MacUiQaCandidate>, "/bundlePath", "\"/Applications/Orvane.app\"", true},

      {"seal", decodesChanged<MacUiQaCandidateSeal>, "/ancestorsSafe", nullptr, false},
      {"seal", decodesChanged<MacUiQaCandidateSeal>, "/uid", "\"0\"", false},
      {"seal", decodesChanged<MacUiQaCandidateSeal>, "/isDirectory", "\"true\"", false},
      {"seal", decodesChanged<MacUiQaCandidateSeal>, "/rootPath", "null", false},

      {"approval", decodesChanged<MacUiQaCandidateApproval>, "/expiresAt", nullptr, false},
      {"approval", decodesChanged<MacUiQaCandidateApproval>, "/issuedAt", "1772366400", false},
      {"approval", decodesChanged<MacUiQaCandidateApproval>, "/signatureBase64", "\"\"", true},
      {"approval", decodesChanged<MacUiQaCandidateApproval>, "/expiresAt", "\"2026-03-01T13:00:00.250001Z\"", true},

      {"verification", decodesChanged<MacUiQaApprovalVerification>, "/signatureVerified", "\"true\"", false},
      {"verification", decodesChanged<MacUiQaApprovalVerification>, "/signatureVerified", "false", true},
      {"verification", decodesChanged<MacUiQaApprovalVerification>, "/publicKeySha256", nullptr, false},

      {"receipt", decodesChanged<MacUiQaPreparationReceipt>, "/testExecutableCdHash", nullptr, false},
      {"receipt", decodesChanged<MacUiQaPreparationReceipt>, "/qualifiesRelease", "\"false\"", false},
      {"receipt", decodesChanged<MacUiQaPreparationReceipt>, "/requiredSeparateGateIds", "\"a\"", false},
      {"receipt", decodesChanged<MacUiQaPreparationReceipt>, "/requiredSeparateGateIds", "[\"a\",1]", false},
      {"receipt", decodesChanged<MacUiQaPreparationReceipt>, "/requiredSeparateGateIds", "[]", true},
  };
  // These cases fail: a missing member, a value of the wrong JSON type or an integer outside its
  // field's range. Examples of wrong types are a string for a number or boolean, a number for a
  // string, null for a string, an array for an object, and a string or mixed array for the gate
  // list. Unknown nested members and right-typed values decode whatever their content, for example
  // another schema id, an empty signature, a later expiry, false verification or an empty gate
  // list.
  for (const auto& c : cases) {
    // A failure prints the record, the pointer and the value, or "(removed)" for a deleted member.
    EXPECT_EQ(c.decodes(c.pointer, c.value), c.decoded)
        << c.record << " " << c.pointer << " = " << (c.value == nullptr ? "(removed)" : c.value);
  }
}

TEST(MacUiQaFactAndCandidateRecords, TextsCompareByCanonicalEquivalence) {
  const struct {
    const char* record;
    // Takes two JSON texts for the same member and reports whether the two decoded records are
    // equal.
    bool (*equal)(const char* pointer, const char* left, const char* right);
    const char* pointer;
  } cases[] = {
      {"ledger", equalWhenSetTo<MacUiQaPermitLedger>, "/path"},
      {"toolchain", equalWhenSetTo<MacUiQaToolchainFacts>, "/developerRootPath"},
      {"peer", equalWhenSetTo<MacUiQaAuthenticatedPeer>, "/runSessionId"},
      {"runtime identity", equalWhenSetTo<MacUiQaTerminalRuntimeIdentity>, "/executablePath"},
      {"candidate", equalWhenSetTo<MacUiQaCandidate>, "/bundlePath"},
      {"seal", equalWhenSetTo<MacUiQaCandidateSeal>, "/rootPath"},
      {"approval", equalWhenSetTo<MacUiQaCandidateApproval>, "/campaignId"},
      {"verification", equalWhenSetTo<MacUiQaApprovalVerification>, "/signingKeyId"},
      {"receipt", equalWhenSetTo<MacUiQaPreparationReceipt>, "/bundlePath"},
      {"receipt gate", equalWhenSetTo<MacUiQaPreparationReceipt>, "/requiredSeparateGateIds/1"},
  };
  // The "receipt gate" row replaces array element 1, so gate ids inside the array follow the same
  // comparison as plain string members.
  for (const auto& c : cases) {
    // Labels all three expectations of a row with its record and pointer.
    SCOPED_TRACE(std::string(c.record) + " " + c.pointer);
    // A composed é (U+00E9) and e followed by a combining acute (U+0301) are canonically
    // equivalent, so they must decode to equal records.
    EXPECT_TRUE(c.equal(c.pointer, "\"/Users/Ren\u00e9e/Orvane Dev.app\"", "\"/Users/Rene\u0301e/Orvane Dev.app\""));
    // Lowercasing makes the records unequal, so the comparison does not ignore letter case.
    EXPECT_FALSE(c.equal(c.pointer, "\"/Users/Ren\u00e9e/Orvane Dev.app\"", "\"/users/ren\u00e9e/orvane dev.app\""));
    // Dropping the accent also makes them unequal, so there is no accent folding.
    EXPECT_FALSE(c.equal(c.pointer, "\"/Users/Ren\u00e9e/Orvane Dev.app\"", "\"/Users/Renee/Orvane Dev.app\""));
  }
}

TEST(MacUiQaFactAndCandidateRecords, OneDifferentFieldMakesRecordsUnequal) {
  const struct {
    const char* record;
    // Takes the member and its replacement JSON text, and returns whether the changed record still
    // equals the sample.
    bool (*equal)(const char* pointer, const char* value);
    const char* pointer;
    const char* value;
  } cases[] = {
      {"ledger", equalsSampleWhenChanged<MacUiQaPermitLedger>, "/consumed", "true"},
      {"ledger", equalsSampleWhenChanged<MacUiQaPermitLedger>, "/metadata/ancestorsSafe", "false"},
      {"ledger", equalsSampleWhenChanged<MacUiQaPermitLedger>, "/metadata/permissions", "493"},
      {"ledger", equalsSampleWhenChanged<MacUiQaPermitLedger>, "/runGeneration", "4"},
      {"toolchain", equalsSampleWhenChanged<MacUiQaToolchainFacts>, "/codeSignatureValid", "false"},
      {"toolchain", equalsSampleWhenChanged<MacUiQaToolchainFacts>, "/toolchainTreeSha256",
       "\"4444444444444444444444444444444444444444444444444444444444444445\""},
      {"peer", equalsSampleWhenChanged<MacUiQaAuthenticatedPeer>, "/runGeneration", "2"},
      {"peer", equalsSampleWhenChanged<MacUiQaAuthenticatedPeer>, "/effectiveUid", "0"},
      {"runtime identity", equalsSampleWhenChanged<MacUiQaTerminalRuntimeIdentity>, "/processStartTimeMicros",
       "\"1772366400123457\""},
      {"runtime identity", equalsSampleWhenChanged<MacUiQaTerminalRuntimeIdentity>, "/auditTokenPidVersion", "18"},
      {"runtime identity", equalsSampleWhenChanged<MacUiQaTerminalRuntimeIdentity>, "/processGroupId", "4241"},
      {"candidate", equalsSampleWhenChanged<MacUiQaCandidate>, "/approvalPayloadSha256",
       "\"0202020202020202020202020202020202020202020202020202020202020203\""},
      {"seal", equalsSampleWhenChanged<MacUiQaCandidateSeal>, "/containsSpecialFile", "true"},
      {"seal", equalsSampleWhenChanged<MacUiQaCandidateSeal>, "/permissions", "493"},
      {"approval", equalsSampleWhenChanged<MacUiQaCandidateApproval>, "/expiresAt", "\"2026-03-01T12:09:59.999998Z\""},
      {"verification", equalsSampleWhenChanged<MacUiQaApprovalVerification>, "/signatureVerified", "false"},
      {"receipt", equalsSampleWhenChanged<MacUiQaPreparationReceipt>, "/requiredSeparateGateIds",
       R"(["macos-signed-distribution-customer-install/v1","mac-ui-dashboard-customer-core/v1"])"},
      {"receipt", equalsSampleWhenChanged<MacUiQaPreparationReceipt>, "/requiredSeparateGateIds",
       R"(["mac-ui-dashboard-customer-core/v1"])"},
  };
  // Every row must make the record differ. Changing a digest's last character, swapping the two
  // gate ids, or dropping one of them is enough, so the gate list compares by order and by length.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.equal(c.pointer, c.value)) << c.record << " " << c.pointer << " = " << c.value;
  }
}

// A value-initialised candidate gets no special treatment: it encodes, round-trips and compares
// like any other record.
TEST(MacUiQaFactAndCandidateRecords, AllEmptyCandidateIsAnOrdinaryRecord) {
  const MacUiQaCandidate empty{};
  const nlohmann::ordered_json written = encodeRecord(empty);
  // Twenty-five members, the same count as the candidate sample.
  ASSERT_EQ(written.size(), 25u);
  // Every member is written as an empty string, because each candidate field is a string.
  for (const auto& member : written.items()) EXPECT_EQ(member.value(), "") << member.key();
  // Field order still starts with candidateId, as in the sample.
  EXPECT_EQ(written.begin().key(), "candidateId");
  test::expectRoundTrip(empty);
  EXPECT_TRUE(empty == MacUiQaCandidate{});
  // Equal to another empty candidate, but different from the full sample.
  EXPECT_FALSE(empty == sampleRecord<MacUiQaCandidate>());
}

TEST(MacUiQaFactAndCandidateRecords, ConstructorsTakeEveryFieldInOrder) {
  // Arguments follow the JSON member order, and the nested metadata takes its own ten arguments.
  // std::string(64, '1') equals the sample's nonceSha256.
  const MacUiQaPermitLedger ledger{
      "orv-macos-ui-qa-permit-ledger/v1",
      "/var/db/com.orvane.qa-authorizer/v1/permits/consumed",
      MacUiQaPermitLedgerMetadata{0, 448, true, false, false, false, false, false, false, true},
      "permit-0001",
      std::string(64, '1'),
      false,
      std::string(64, '2'),
      "run-session-7",
      3,
      true,
      false,
      false,
      false,
      false,
      false,
      false,
      true};
  // Equality with the decoded sample shows that constructor order and decoding order agree for
  // every ledger field.
  EXPECT_TRUE(ledger == sampleRecord<MacUiQaPermitLedger>());

  // Sixteen arguments in the sample's member order; std::string(40, 'd') equals the sample's
  // executableCdHash.
  const MacUiQaTerminalRuntimeIdentity identity{
      4242,
      "1772366400123456",
      std::string(64, '5'),
      17,
      "/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app/Contents/MacOS/Orvane",
      std::string(64, '6'),
      std::string(40, 'd'),
      "com.orvane.mac.dev",
      501,
      20,
      100008,
      4240,
      true,
      true,
      true,
      true};
  // Same check as the ledger: the constructor's argument order matches the decoded fields.
  EXPECT_TRUE(identity == sampleRecord<MacUiQaTerminalRuntimeIdentity>());
}

// The toolchain and peer facts are only ever read from what the authorizer measured.
static_assert(!std::is_default_constructible_v<MacUiQaToolchainFacts>);
// With neither default construction nor aggregate initialisation, these two records cannot be
// built from braces here and come only from decodeRecord.
static_assert(!std::is_aggregate_v<MacUiQaToolchainFacts>);
static_assert(!std::is_default_constructible_v<MacUiQaAuthenticatedPeer>);
static_assert(!std::is_aggregate_v<MacUiQaAuthenticatedPeer>);

// Decoded facts still have assignable fields, and each change shows up both in equality and in the
// encoded JSON.
TEST(MacUiQaFactAndCandidateRecords, JSONOnlyFactsStayWritable) {
  MacUiQaToolchainFacts toolchain = sampleRecord<MacUiQaToolchainFacts>();
  const MacUiQaToolchainFacts original = toolchain;
  toolchain.codeSignatureValid = false;
  EXPECT_FALSE(toolchain == original);
  // The assignment is carried into the written member.
  EXPECT_EQ(encodeRecord(toolchain)["codeSignatureValid"], false);

  MacUiQaAuthenticatedPeer peer = sampleRecord<MacUiQaAuthenticatedPeer>();
  peer.effectiveGid = 0;
  EXPECT_EQ(encodeRecord(peer)["effectiveGid"], 0);
  // A changed gid alone is enough to make the peer unequal to a fresh decode of the sample.
  EXPECT_FALSE(peer == sampleRecord<MacUiQaAuthenticatedPeer>());
}

// The cleanup record file's metadata shares the ledger metadata's table with its own third key.
struct RegularFileMetadata {
  // Members follow the shared table's order: uid and permissions, then the kind flag, then seven
  // more flags.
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

  // fileMetadataFields takes the JSON key and the member pointer for the kind entry. The key order
  // checked below shows that it sits between permissions and isSymbolicLink.
  static constexpr auto fields() { return fileMetadataFields("isRegularFile", &RegularFileMetadata::isRegularFile); }
  // Equality is handed to recordsEqual for this type.
  friend bool operator==(const RegularFileMetadata& a, const RegularFileMetadata& b) { return recordsEqual(a, b); }
};

TEST(MacUiQaFactAndCandidateRecords, FileMetadataTableNamesItsKindField) {
  // Ten values in member order, with isRegularFile set.
  const RegularFileMetadata file{0, 384, true, false, false, false, false, false, false, true};
  const nlohmann::ordered_json written = encodeRecord(file);
  std::vector<std::string> keys;
  for (const auto& member : written.items()) keys.push_back(member.key());
  // The third key is the one passed to fileMetadataFields, and the others match the ledger
  // metadata's keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"uid", "permissions", "isRegularFile", "isSymbolicLink", "hasExtendedAcl",
                                            "hasSpecialModeBits", "hasMultipleHardLinks", "hasExtendedAttributes",
                                            "hasUnexpectedFileFlags", "ancestorsSafe"}));
  // The locally defined record goes through the same round-trip check as the library records.
  test::expectRoundTrip(file);

  // A directory's facts do not read as a file's.
  const JSON directory = sampleJSON<MacUiQaPermitLedgerMetadata>();
  // The directory JSON has isDirectory and no isRegularFile, so the required kind member is
  // missing and decoding throws.
  EXPECT_THROW(decodeRecord<RegularFileMetadata>(directory), JSONDecodingError);
  // The same JSON decodes as ledger metadata, whose kind field is isDirectory, true in the sample.
  EXPECT_TRUE(decodeRecord<MacUiQaPermitLedgerMetadata>(directory).isDirectory);
}

}  // namespace
}  // namespace orv::uiqa
