/*
 * Checks the preparation-receipt contract from four sides: staticReasons on a receipt built in
 * code, sourceTreeFromCommitObject on a commit id with its base64 object, decodeExact on JSON
 * text, and mismatchReasons between two receipts. soundReceipt builds the receipt that passes.
 * Each case copies it and changes a few fields, so any code that comes back is caused by that
 * change alone. gitCommitId computes git's object id for any text, so a malformed object can still
 * carry a matching id and only its form is under test. Contract errors are turned into their kind,
 * so a single EXPECT_EQ compares whole outcomes.
 */
#include "core/uiqa/contracts/MacUiQaPreparationReceiptContract.h"

#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "support/Base64.h"
#include "support/Digest.h"
#include "support/JSONWriter.h"

#include "tests/core/uiqa/UiQaFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace orv::uiqa {
namespace {

namespace Contract = MacUiQaPreparationReceiptContract;
using Kind = MacUiQaPreparationReceiptError::Kind;

// A commit as git writes it, and its id from `git hash-object -t commit`.
constexpr std::string_view soundCommitObject =
    "tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"
    "author Orvane QA <qa@orvane.invalid> 1772366400 +0000\n"
    "committer Orvane QA <qa@orvane.invalid> 1772366400 +0000\n"
    "\n"
    "Prepare the first-run candidate\n";
// Tied to soundCommitObject: the first test asserts that this is its git id, and the Sound commit
// case expects soundTree back from it.
constexpr std::string_view soundCommitId = "a41a020fa67fdfa96ebe898bb86e2b960d6c6cad";
constexpr std::string_view soundTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
// Forty lowercase hex digits, so it is well formed but differs from soundCommitId and can only
// fail the id comparison.
constexpr std::string_view otherCommitId = "0123456789abcdef0123456789abcdef01234567";

// The git object id of a commit object, for the malformed objects whose id no git would write.
std::string gitCommitId(std::string_view object) {
  // Git hashes "commit <byte count>", a NUL, then the object. The NUL is appended as a char
  // because inside a string literal it would end the C string before the object.
  std::string hashed = "commit " + std::to_string(object.size());
  hashed += '\0';
  hashed += object;
  return sha1Hex(hashed);
}

// Every origin path in soundReceipt hangs under this folder. placeOrigins can move them all under
// another root at once.
constexpr std::string_view originRoot = "/Users/qa/build/prepared";

// Sets the eight origin paths in the layout the topology check expects. The runner bundle sits
// under TestProducts/Debug, the test bundle sits in the runner's PlugIns, and each executable sits
// in Contents/MacOS.
void placeOrigins(MacUiQaPreparationReceipt& receipt, const std::string& root) {
  // Joins without doubling the slash: root "/" with "TestProducts" gives "/TestProducts", not
  // "//TestProducts", which the repeated-slash case shows is refused.
  const auto at = [&root](std::string_view relative) {
    return (root == "/" ? root : root + "/") + std::string(relative);
  };
  receipt.bundlePath = at("Orvane Dev.app");
  receipt.launchGraphManifestPath = at("launch-graph-manifest.json");
  receipt.xctestrunPath = at("TestProducts/OrvaneUITests.xctestrun");
  receipt.testProductsPath = at("TestProducts");
  receipt.runnerBundlePath = at("TestProducts/Debug/OrvaneUITests-Runner.app");
  receipt.runnerExecutablePath = at("TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/OrvaneUITests-Runner");
  receipt.testBundlePath = at("TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest");
  receipt.testExecutablePath =
      at("TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/"
         "OrvaneUITests");
}

// The single receipt that staticReasons accepts with an empty list. Each digest field is 64
// characters and testExecutableCdHash is 40.
MacUiQaPreparationReceipt soundReceipt() {
  MacUiQaPreparationReceipt receipt{};
  receipt.schema = "orv-macos-ui-qa-preparation/v1";
  receipt.gateId = "mac-ui-first-run-read-only/v1";
  receipt.qualifiesRelease = false;
  receipt.requiredSeparateGateIds = {"mac-ui-dashboard-customer-core/v1",
                                     "macos-signed-distribution-customer-install/v1"};
  receipt.sourceSha = soundCommitId;
  receipt.sourceTreeObject = soundTree;
  receipt.sourceCommitObjectBase64 = base64Encoded(soundCommitObject);
  receipt.candidateKind = "development-ui-host";
  receipt.requiresExternalCandidateApproval = true;
  receipt.requiredApprovalSchema = "orv-macos-ui-qa-candidate-approval/v1";
  // The sealed paths come from MacUiQaFixedPaths. AnyOneWrongSealedPathGivesOneCode shows that any
  // other value there is refused.
  receipt.requiredSealedBundlePath = MacUiQaFixedPaths::sealedBundle;
  receipt.requiredSealedPreparationReceiptPath = MacUiQaFixedPaths::sealedPreparationReceipt;
  receipt.requiredSealedLaunchGraphManifestPath = MacUiQaFixedPaths::sealedLaunchGraphManifest;
  receipt.launchGraphManifestSha256 = std::string(64, '9');
  receipt.bundleIdentifier = "com.orvane.mac.dev";
  receipt.harnessMode = "read-only-first-run-smoke-v1";
  receipt.appExecutableSha256 = std::string(64, '6');
  receipt.infoPlistSha256 = std::string(64, '8');
  receipt.requiredSealedXctestrunPath = MacUiQaFixedPaths::sealedXctestrun;
  receipt.xctestrunSha256 = std::string(64, 'b');
  receipt.xctestrunSemanticSha256 = std::string(64, 'c');
  receipt.coverageSourceMetadataNormalized = true;
  receipt.appBundleTreeSha256 = std::string(64, 'd');
  receipt.requiredSealedTestProductsPath = MacUiQaFixedPaths::sealedTestProducts;
  receipt.testProductsTreeSha256 = std::string(64, '3');
  receipt.machOLaunchGraphSha256 = std::string(64, '4');
  receipt.requiredSealedRunnerBundlePath = MacUiQaFixedPaths::sealedRunnerBundle;
  receipt.runnerBundleTreeSha256 = std::string(64, 'e');
  receipt.requiredSealedRunnerExecutablePath = MacUiQaFixedPaths::sealedRunnerExecutable;
  receipt.runnerExecutableSha256 = std::string(64, 'f');
  receipt.requiredSealedTestBundlePath = MacUiQaFixedPaths::sealedTestBundle;
  receipt.testBundleTreeSha256 = std::string(64, '0');
  receipt.requiredSealedTestExecutablePath = MacUiQaFixedPaths::sealedTestExecutable;
  receipt.testExecutableSha256 = std::string(64, '1');
  receipt.testExecutableCdHash = std::string(40, 'c');
  // Origins are set last and in one call, so cases can re-place them all under another root.
  placeOrigins(receipt, std::string(originRoot));
  return receipt;
}

// Guards the fixture itself: if the commit text or its id drifted apart, every commit-dependent
// case would fail for the wrong reason.
TEST(MacUiQaPreparationReceiptContractTest, SoundReceiptPassesAndItsCommitIdIsGits) {
  ASSERT_EQ(gitCommitId(soundCommitObject), soundCommitId);
  EXPECT_EQ(Contract::staticReasons(soundReceipt()), ReasonList{});
  // The decoder's exact key set, which decodeExact requires. Adding or dropping a receipt field
  // must change this count.
  EXPECT_EQ(Contract::exactFields().size(), 43u);
}

// A value-initialised receipt fails ten groups, always in this order. qualifiesRelease defaults to
// false, which is the sound value, so the release-claim code is absent. The empty commit object
// fails on form, so the sha and tree mismatch codes never get a chance to appear.
TEST(MacUiQaPreparationReceiptContractTest, AllEmptyReceiptGivesItsTenCodesInOrder) {
  const ReasonList expected{"preparation_receipt_schema_invalid",
                            "preparation_receipt_gate_invalid",
                            "preparation_receipt_separate_gates_invalid",
                            "preparation_receipt_candidate_kind_invalid",
                            "preparation_receipt_approval_contract_invalid",
                            "preparation_receipt_bundle_contract_invalid",
                            "preparation_receipt_coverage_invalid",
                            "preparation_receipt_source_commit_object_invalid",
                            "preparation_receipt_sealed_paths_invalid",
                            "preparation_receipt_origin_topology_invalid"};
  EXPECT_EQ(Contract::staticReasons(MacUiQaPreparationReceipt{}), expected);
}

// One edit to soundReceipt and the exact ordered list of codes it must produce. An empty list
// means the edit is accepted.
struct StaticCase {
  const char* name;
  std::function<void(MacUiQaPreparationReceipt&)> change;
  ReasonList expected;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const StaticCase& c, std::ostream* out) { *out << c.name; }

using R = MacUiQaPreparationReceipt;

// Shared by every case that breaks the origin layout, since all such breaks report this one code.
const ReasonList topologyInvalid{"preparation_receipt_origin_topology_invalid"};

// Decomposed "é": canonically equal to the precomposed letter.
const std::string decomposedFolder = "/Users/qa/Pre\xcc\x81pared";
// Spelt with the single code point, while decomposedFolder uses the letter plus a combining
// accent. The bytes differ, but the text is canonically equal.
const std::string precomposedFolder = "/Users/qa/Pr\xc3\xa9pared";

// The expected lists show that qualifiesRelease, a wrong sourceSha and a wrong sourceTreeObject
// each have a code outside the all-empty ten. An upper-case sourceSha counts as a form error, not
// a mismatch.
const std::vector<StaticCase> staticCases{
    {"SchemaOfAnotherVersion",
     [](R& r) { r.schema = "orv-macos-ui-qa-preparation/v2"; },
     {"preparation_receipt_schema_invalid"}},
    {"OtherGate", [](R& r) { r.gateId = "mac-ui-dashboard-customer-core/v1"; }, {"preparation_receipt_gate_invalid"}},
    {"ClaimsRelease", [](R& r) { r.qualifiesRelease = true; }, {"preparation_receipt_release_claim_invalid"}},
    {"SeparateGatesSwapped",
     [](R& r) { std::swap(r.requiredSeparateGateIds[0], r.requiredSeparateGateIds[1]); },
     {"preparation_receipt_separate_gates_invalid"}},
    {"SeparateGateMissing",
     [](R& r) { r.requiredSeparateGateIds.pop_back(); },
     {"preparation_receipt_separate_gates_invalid"}},
    {"SeparateGateRepeated",
     [](R& r) { r.requiredSeparateGateIds.push_back(r.requiredSeparateGateIds[1]); },
     {"preparation_receipt_separate_gates_invalid"}},
    {"OtherCandidateKind",
     [](R& r) { r.candidateKind = "production-app"; },
     {"preparation_receipt_candidate_kind_invalid"}},
    {"NoApprovalNeeded",
     [](R& r) { r.requiresExternalCandidateApproval = false; },
     {"preparation_receipt_approval_contract_invalid"}},
    {"NoApprovalNeededAndWrongApprovalSchema",
     [](R& r) {
       r.requiresExternalCandidateApproval = false;
       // Both approval fields are wrong, yet one code comes back: codes are reported per group,
       // not per field.
       r.requiredApprovalSchema = "orv-macos-ui-qa-lease/v1";
     },
     {"preparation_receipt_approval_contract_invalid"}},
    {"OtherBundleIdentifier",
     [](R& r) { r.bundleIdentifier = "com.orvane.mac"; },
     {"preparation_receipt_bundle_contract_invalid"}},
    {"OtherHarnessModeAndIdentifier",
     [](R& r) {
       r.harnessMode = "read-write";
       // Harness mode and bundle identifier share the bundle-contract group, so two faults still
       // yield one code.
       r.bundleIdentifier = "com.orvane.mac";
     },
     {"preparation_receipt_bundle_contract_invalid"}},
    {"CoverageNotNormalized",
     [](R& r) { r.coverageSourceMetadataNormalized = false; },
     {"preparation_receipt_coverage_invalid"}},
    {"SourceShaOfAnotherCommit",
     [](R& r) { r.sourceSha = otherCommitId; },
     {"preparation_receipt_source_sha_commit_mismatch"}},
    {"SourceShaInUpperCase",
     [](R& r) { r.sourceSha = "A41A020FA67FDFA96EBE898BB86E2B960D6C6CAD"; },
     {"preparation_receipt_source_commit_object_invalid"}},
    {"TreeOfAnotherCommit",
     [](R& r) { r.sourceTreeObject = std::string(40, 'a'); },
     {"preparation_receipt_source_tree_commit_mismatch"}},
    {"CommitObjectNotBase64",
     [](R& r) { r.sourceCommitObjectBase64 = "not base64"; },
     {"preparation_receipt_source_commit_object_invalid"}},
    {"TwoSealedPathsWrong",
     [](R& r) {
       r.requiredSealedBundlePath = "/Applications/Orvane Dev.app";
       // Even a trailing slash makes a sealed path wrong. Together with the line above it, there
       // are still only one code.
       r.requiredSealedTestExecutablePath += "/";
     },
     {"preparation_receipt_sealed_paths_invalid"}},
    {"BundlePathWithTrailingSlash", [](R& r) { r.bundlePath += "/"; }, topologyInvalid},
    {"BundlePathWithDotSegment", [](R& r) { r.bundlePath = "/Users/qa/build/./prepared/Orvane Dev.app"; },
     topologyInvalid},
    {"BundlePathWithDotDotSegment", [](R& r) { r.bundlePath = "/Users/qa/build/other/../prepared/Orvane Dev.app"; },
     topologyInvalid},
    {"BundlePathWithRepeatedSlash", [](R& r) { r.bundlePath = "/Users/qa/build//prepared/Orvane Dev.app"; },
     topologyInvalid},
    {"BundlePathRelative", [](R& r) { placeOrigins(r, "Users/qa/build/prepared"); }, topologyInvalid},
    {"BundleOfAnotherName", [](R& r) { r.bundlePath = std::string(originRoot) + "/Orvane.app"; }, topologyInvalid},
    {"ManifestInAnotherFolder", [](R& r) { r.launchGraphManifestPath = "/Users/qa/build/launch-graph-manifest.json"; },
     topologyInvalid},
    {"TestExecutableInAnotherFolder", [](R& r) { r.testExecutablePath = "/Users/qa/build/OrvaneUITests"; },
     topologyInvalid},
    {"BundleIsTheRoot",
     [](R& r) {
       placeOrigins(r, "/");
       // With every origin directly under "/", only the bundle being "/" itself fails. The next
       // case, without this line, passes.
       r.bundlePath = "/";
     },
     topologyInvalid},
    {"BundleDirectlyUnderRoot", [](R& r) { placeOrigins(r, "/"); }, {}},
    {"FolderSpeltDecomposedAndPrecomposed",
     [](R& r) {
       placeOrigins(r, precomposedFolder);
       // Only the bundle's folder is spelt decomposed. The empty expected list shows the topology
       // check treats canonically equal folder names as the same folder.
       r.bundlePath = decomposedFolder + "/Orvane Dev.app";
     },
     {}},
};

// Runs staticReasons once per entry of staticCases, each as its own named test.
class StaticReasonsTest : public testing::TestWithParam<StaticCase> {};

TEST_P(StaticReasonsTest, GivesItsCodes) {
  MacUiQaPreparationReceipt receipt = soundReceipt();
  // change mutates the fresh copy, so cases never see each other's edits.
  GetParam().change(receipt);
  EXPECT_EQ(Contract::staticReasons(receipt), GetParam().expected);
}

// The name generator turns each case's name into the test name. gtest only accepts alphanumeric
// names, so case names contain no spaces.
INSTANTIATE_TEST_SUITE_P(Receipts, StaticReasonsTest, testing::ValuesIn(staticCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Checks every sealed path field in turn, one field wrong at a time, with all others sound.
TEST(MacUiQaPreparationReceiptContractTest, AnyOneWrongSealedPathGivesOneCode) {
  // Pointers to members let one loop overwrite each field of a fresh receipt.
  const std::vector<std::string R::*> sealedFields{&R::requiredSealedBundlePath,
                                                   &R::requiredSealedPreparationReceiptPath,
                                                   &R::requiredSealedLaunchGraphManifestPath,
                                                   &R::requiredSealedXctestrunPath,
                                                   &R::requiredSealedTestProductsPath,
                                                   &R::requiredSealedRunnerBundlePath,
                                                   &R::requiredSealedRunnerExecutablePath,
                                                   &R::requiredSealedTestBundlePath,
                                                   &R::requiredSealedTestExecutablePath};
  for (std::size_t index = 0; index < sealedFields.size(); ++index) {
    SCOPED_TRACE(index);
    MacUiQaPreparationReceipt receipt = soundReceipt();
    // The origin path of the same part, which is not where the sealed copy must lie.
    receipt.*(sealedFields[index]) = "/Users/qa/build/prepared/part";
    // Exactly one code, and the same code for each of the nine fields.
    EXPECT_EQ(Contract::staticReasons(receipt), ReasonList{"preparation_receipt_sealed_paths_invalid"});
  }
}

// What sourceTreeFromCommitObject gives: the tree id, or the kind of error it throws.
using Outcome = std::variant<std::string, Kind>;

// Turns a return value or a thrown MacUiQaPreparationReceiptError into one comparable variant. Any
// other exception still escapes and fails the test.
Outcome treeOutcome(std::string_view sha, std::string_view base64) {
  try {
    return Contract::sourceTreeFromCommitObject(sha, base64);
  } catch (const MacUiQaPreparationReceiptError& error) {
    return error.kind();
  }
}

// One call to sourceTreeFromCommitObject: the id text, the base64 text, and the tree or error kind
// expected.
struct CommitCase {
  const char* name;
  std::string sha;
  std::string base64;
  Outcome expected;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const CommitCase& c, std::ostream* out) { *out << c.name; }

// An object proven by its own id, so only its form can fail.
CommitCase ownId(const char* name, const std::string& object, Outcome expected) {
  // Both id and base64 are derived from the object, so the id check always passes and only the
  // object's form decides the outcome.
  return {name, gitCommitId(object), base64Encoded(object), std::move(expected)};
}

std::vector<CommitCase> commitCases() {
  const std::string sha(soundCommitId);
  const std::string base64 = base64Encoded(soundCommitObject);
  const std::string tree(soundTree);
  // The same shape of commit as the sound one, but with CR LF line endings.
  const std::string crlf =
      "tree " + tree + "\r\nauthor Orvane QA <qa@orvane.invalid> 1772366400 +0000\r\n\r\nPrepare\r\n";
  // Required: the id is forty lowercase hex digits; the base64 is canonical (padded, on one line,
  // standard alphabet, nothing trailing, zero spare bits); the decoded object uses LF endings,
  // opens with "tree " plus forty lowercase hex digits, and has an empty line.
  // OtherIdWithMalformedFirstLine expects a mismatch, so the id is compared before the lines are
  // read.
  return {
      {"Sound", sha, base64, tree},
      {"ShaInUpperCase", "A41A020FA67FDFA96EBE898BB86E2B960D6C6CAD", base64, Kind::commitObjectInvalid},
      {"ShaWithLineFeed", sha + "\n", base64, Kind::commitObjectInvalid},
      {"ShaOf39Digits", sha.substr(1), base64, Kind::commitObjectInvalid},
      {"EmptyBase64", sha, "", Kind::commitObjectInvalid},
      {"Base64WithTrailingLineFeed", sha, base64 + "\n", Kind::commitObjectInvalid},
      {"Base64WithoutPadding", sha, base64.substr(0, base64.size() - 2), Kind::commitObjectInvalid},
      {"Base64WithLineBreak", sha, base64.substr(0, 76) + "\r\n" + base64.substr(76), Kind::commitObjectInvalid},
      {"Base64OfTheUrlAlphabet", sha, "-_8=", Kind::commitObjectInvalid},
      // "Cg==" and "Ch==" both carry the final line feed; only the first is the canonical text.
      {"Base64WithStrayBits", sha, base64.substr(0, base64.size() - 3) + "h==", Kind::commitObjectInvalid},
      {"OtherId", std::string(otherCommitId), base64, Kind::commitObjectShaMismatch},
      {"OtherIdWithMalformedFirstLine", std::string(otherCommitId), base64Encoded("tref x\n\nmessage\n"),
       Kind::commitObjectShaMismatch},
      ownId("Minimal", "tree " + tree + "\n\n", tree),
      ownId("CarriageReturnLineFeed", crlf, Kind::commitObjectInvalid),
      ownId("NoLineFeed", "tree " + tree, Kind::commitObjectInvalid),
      ownId("NoEmptyLine", "tree " + tree + "\nauthor Orvane QA\n", Kind::commitObjectInvalid),
      ownId("TreeLineTooLong", "tree " + tree + "0\n\nmessage\n", Kind::commitObjectInvalid),
      ownId("TreeLineOtherWord", "tref " + tree + "\n\nmessage\n", Kind::commitObjectInvalid),
      ownId("TreeInUpperCase", "tree 4B825DC642CB6EB9A060E54BF8D69288FBEE4904\n\nmessage\n", Kind::commitObjectInvalid),
      ownId("TreeNotUtf8", "tree " + std::string(39, 'a') + "\xff\n\nmessage\n", Kind::commitObjectInvalid),
  };
}

// Feeds each commitCases entry to treeOutcome.
class CommitObjectTest : public testing::TestWithParam<CommitCase> {};

TEST_P(CommitObjectTest, GivesTreeOrError) {
  EXPECT_EQ(treeOutcome(GetParam().sha, GetParam().base64), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Commits, CommitObjectTest, testing::ValuesIn(commitCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A well-formed commit object of exactly `size` bytes: the message fills it up.
std::string commitObjectOfSize(std::size_t size) {
  // This header is far shorter than any size requested, so resize only ever appends message bytes.
  std::string object = "tree " + std::string(soundTree) + "\nauthor Orvane QA <qa@orvane.invalid>\n\n";
  object.resize(size, 'm');
  return object;
}

// The size limit applies to decoded bytes, not to the base64 length.
TEST(MacUiQaPreparationReceiptContractTest, SizeBoundTakesExactly65536Bytes) {
  struct Size {
    std::size_t bytes;
    std::size_t base64Length;
    Outcome expected;
  };
  // 65536 bytes encode to 21846 four-character groups, 87384 characters. 65537 and 65538 also fit
  // in 21846 groups, yet are refused, so the limit is not judged on encoded length. 65539 needs
  // 21847 groups, 87388 characters.
  const std::vector<Size> sizes{{65'536, 87'384, std::string(soundTree)},
                                {65'537, 87'384, Kind::commitObjectInvalid},
                                {65'538, 87'384, Kind::commitObjectInvalid},
                                {65'539, 87'388, Kind::commitObjectInvalid}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.bytes);
    const std::string object = commitObjectOfSize(size.bytes);
    const std::string base64 = base64Encoded(object);
    // Pins the encoded length, so the assertion shows which sizes share one base64 length.
    ASSERT_EQ(base64.size(), size.base64Length);
    // The id is computed from the object, so only the size can make it fail.
    EXPECT_EQ(treeOutcome(gitCommitId(object), base64), size.expected);
  }
}

// What decodeExact gives: the receipt, the contract's error, or the parser's.
struct ParserError {
  // Holds the parser's what() text, so two parser failures compare equal only when their messages
  // match.
  std::string message;
  // The defaulted equality lets Decoded variants be compared with ==.
  friend bool operator==(const ParserError&, const ParserError&) = default;
};
using Decoded = std::variant<MacUiQaPreparationReceipt, Kind, ParserError>;

// The contract's own error is caught first. Anything the JSON parser throws becomes ParserError,
// so tests can tell a key or type fault from text that is not JSON at all.
Decoded decoded(const std::string& text) {
  try {
    return Contract::decodeExact(text);
  } catch (const MacUiQaPreparationReceiptError& error) {
    return error.kind();
  } catch (const JSONDecodingError& error) {
    return ParserError{error.what()};
  }
}

// The receipt as encodeRecord and writeJSON produce it in default style. This is the text
// decodeExact is meant to accept.
std::string writtenReceipt() { return writeJSON(encodeRecord(soundReceipt())); }

// Parses the written receipt, applies one edit to the JSON object, and writes it back, so only
// that edit differs from valid text.
std::string writtenWith(const std::function<void(JSON&)>& change) {
  JSON object = parseJSON(writtenReceipt());
  change(object);
  return writeJSON(object);
}

TEST(MacUiQaPreparationReceiptContractTest, DecodeExactReadsTheWrittenReceipt) {
  const Decoded result = decoded(writtenReceipt());
  ASSERT_TRUE(std::holds_alternative<MacUiQaPreparationReceipt>(result));
  // A full round trip: every field decodes back to the value soundReceipt gave it.
  EXPECT_TRUE(std::get<MacUiQaPreparationReceipt>(result) == soundReceipt());
}

// A wrong key set, including a non-object top level, gives fieldsInvalid. The right keys holding
// the wrong JSON type give jsonInvalid. Text that fails to parse gives the parser's message.
TEST(MacUiQaPreparationReceiptContractTest, DecodeExactRefusesWrongKeysShapesAndTypes) {
  std::string parserMessage;
  // The parser's message for one bad text becomes the expected message for every non-JSON case, so
  // all such failures must carry this same text.
  try {
    parseJSON("not JSON");
  } catch (const JSONDecodingError& error) {
    parserMessage = error.what();
  }
  const ParserError notJSON{parserMessage};
  struct Case {
    const char* name;
    std::string text;
    Decoded expected;
  };
  // Bare scalars are expected to fail in the parser, while "[]" and an array holding the receipt
  // get through and are refused by the key check.
  const std::vector<Case> cases{
      {"OneKeyMore", writtenWith([](JSON& o) { o["extra"] = true; }), Kind::fieldsInvalid},
      {"OneKeyMissing", writtenWith([](JSON& o) { o.erase("testExecutableCdHash"); }), Kind::fieldsInvalid},
      {"OneKeyRenamed", writtenWith([](JSON& o) {
         o["TestExecutableCdHash"] = o["testExecutableCdHash"];
         o.erase("testExecutableCdHash");
       }),
       Kind::fieldsInvalid},
      {"EmptyObject", "{}", Kind::fieldsInvalid},
      {"EmptyArray", "[]", Kind::fieldsInvalid},
      {"ReceiptInAnArray", "[" + writtenReceipt() + "]", Kind::fieldsInvalid},
      {"FlagNull", writtenWith([](JSON& o) { o["qualifiesRelease"] = nullptr; }), Kind::jsonInvalid},
      {"FlagAsText", writtenWith([](JSON& o) { o["qualifiesRelease"] = "false"; }), Kind::jsonInvalid},
      {"FlagAsNumber", writtenWith([](JSON& o) { o["coverageSourceMetadataNormalized"] = 1; }), Kind::jsonInvalid},
      {"GateListWithNumber", writtenWith([](JSON& o) {
         o["requiredSeparateGateIds"] = JSON::array({"a", 1});
       }),
       Kind::jsonInvalid},
      {"GateListAsText", writtenWith([](JSON& o) { o["requiredSeparateGateIds"] = "a"; }), Kind::jsonInvalid},
      {"TextAsObject", writtenWith([](JSON& o) { o["sourceSha"] = JSON::object(); }), Kind::jsonInvalid},
      {"BareNumber", "42", notJSON},
      {"BareText", "\"receipt\"", notJSON},
      {"BareTrue", "true", notJSON},
      {"BareNull", "null", notJSON},
      {"NotJSON", "preparation-receipt", notJSON},
      {"Empty", "", notJSON},
      {"Truncated", writtenReceipt().substr(0, 100), notJSON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded result = decoded(c.text);
    // The index alone says which of receipt, kind or parser error came back.
    EXPECT_EQ(result.index(), c.expected.index());
    // For a kind or parser error, the value is compared as well. This pins the exact kind or
    // message.
    if (result.index() == c.expected.index() && !std::holds_alternative<MacUiQaPreparationReceipt>(result)) {
      EXPECT_TRUE(result == c.expected);
    }
  }
}

// mismatchReasons reports only that two receipts differ, never which field differs.
TEST(MacUiQaPreparationReceiptContractTest, MismatchReasonsTellOnlyWhetherTheReceiptsDiffer) {
  const MacUiQaPreparationReceipt expected = soundReceipt();
  EXPECT_EQ(Contract::mismatchReasons(expected, expected), ReasonList{});
  MacUiQaPreparationReceipt otherDigest = expected;
  otherDigest.testExecutableSha256 = std::string(64, '2');
  MacUiQaPreparationReceipt gatesSwapped = expected;
  std::swap(gatesSwapped.requiredSeparateGateIds[0], gatesSwapped.requiredSeparateGateIds[1]);
  // A changed digest and merely reordered gate ids both count as a difference, so list order is
  // part of equality.
  for (const MacUiQaPreparationReceipt& receipt : {otherDigest, gatesSwapped}) {
    EXPECT_EQ(Contract::mismatchReasons(receipt, expected), ReasonList{"preparation_receipt_reconciliation_mismatch"});
  }
}

}  // namespace
}  // namespace orv::uiqa
