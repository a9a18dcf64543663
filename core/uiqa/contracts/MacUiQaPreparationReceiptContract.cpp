#include "core/uiqa/contracts/MacUiQaPreparationReceiptContract.h"

#include "core/uiqa/contracts/MacUiQaLexicalPath.h"
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "support/Base64.h"
#include "support/Digest.h"
#include "support/JSON.h"
#include "support/Text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace orv::uiqa {

MacUiQaPreparationReceiptError::MacUiQaPreparationReceiptError(Kind kind)
    : std::runtime_error(std::string(description(kind))), kind_(kind) {}

std::string_view MacUiQaPreparationReceiptError::description(Kind kind) {
  switch (kind) {
    case Kind::fieldsInvalid: return "The preparation receipt is not an object with exactly the receipt's fields.";
    case Kind::jsonInvalid: return "A value of the preparation receipt is not of its field's type.";
    case Kind::commitObjectInvalid: return "The preparation receipt's source commit object is malformed.";
    case Kind::commitObjectShaMismatch:
      return "The preparation receipt's source commit object is not the commit its source id names.";
  }
  return "The preparation receipt is invalid.";
}

namespace MacUiQaPreparationReceiptContract {

namespace {

using Kind = MacUiQaPreparationReceiptError::Kind;
using R = MacUiQaPreparationReceipt;

// The parser's message for text that is not JSON.
constexpr const char* notJSON = "The given data was not valid JSON.";

constexpr std::string_view receiptSchema = "orv-macos-ui-qa-preparation/v1";
constexpr std::string_view gateId = "mac-ui-first-run-read-only/v1";
constexpr std::array<std::string_view, 2> separateGateIds{"mac-ui-dashboard-customer-core/v1",
                                                          "macos-signed-distribution-customer-install/v1"};
constexpr std::string_view candidateKind = "development-ui-host";
constexpr std::string_view bundleIdentifier = "com.orvane.mac.dev";
constexpr std::string_view harnessMode = "read-only-first-run-smoke-v1";

// The Base64 form of the largest commit object we decode and hash.
constexpr std::size_t maximumCommitObjectBytes = 65'536;
constexpr std::size_t maximumCommitObjectBase64Bytes = 87'384;
static_assert(maximumCommitObjectBase64Bytes == (maximumCommitObjectBytes + 2) / 3 * 4);

// "tree " and a 40-digit id.
constexpr std::string_view treePrefix = "tree ";
constexpr std::size_t treeLineBytes = 45;

struct SealedPath {
  std::string R::*field;
  std::string_view required;
};

// The layout of a sealed candidate: each required sealed field and the fixed path it must name.
constexpr std::array<SealedPath, 9> sealedPaths{{
    {&R::requiredSealedBundlePath, MacUiQaFixedPaths::sealedBundle},
    {&R::requiredSealedPreparationReceiptPath, MacUiQaFixedPaths::sealedPreparationReceipt},
    {&R::requiredSealedLaunchGraphManifestPath, MacUiQaFixedPaths::sealedLaunchGraphManifest},
    {&R::requiredSealedXctestrunPath, MacUiQaFixedPaths::sealedXctestrun},
    {&R::requiredSealedTestProductsPath, MacUiQaFixedPaths::sealedTestProducts},
    {&R::requiredSealedRunnerBundlePath, MacUiQaFixedPaths::sealedRunnerBundle},
    {&R::requiredSealedRunnerExecutablePath, MacUiQaFixedPaths::sealedRunnerExecutable},
    {&R::requiredSealedTestBundlePath, MacUiQaFixedPaths::sealedTestBundle},
    {&R::requiredSealedTestExecutablePath, MacUiQaFixedPaths::sealedTestExecutable},
}};

struct OriginPath {
  std::string R::*field;
  std::string_view relative;
};

// The same layout from the folder that held the build: each origin field and where it lies below it,
// the bundle first.
constexpr std::array<OriginPath, 8> originPaths{{
    {&R::bundlePath, "Orvane Dev.app"},
    {&R::launchGraphManifestPath, "launch-graph-manifest.json"},
    {&R::xctestrunPath, "TestProducts/OrvaneUITests.xctestrun"},
    {&R::testProductsPath, "TestProducts"},
    {&R::runnerBundlePath, "TestProducts/Debug/OrvaneUITests-Runner.app"},
    {&R::runnerExecutablePath, "TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/OrvaneUITests-Runner"},
    {&R::testBundlePath, "TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest"},
    {&R::testExecutablePath,
     "TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests"},
}};

bool separateGatesValid(const TextList& gates) {
  return std::equal(
      gates.begin(), gates.end(), separateGateIds.begin(), separateGateIds.end(),
      [](const std::string& gate, std::string_view required) { return canonicallyEqual(gate, required); });
}

bool sealedPathsValid(const R& receipt) {
  for (const SealedPath& path : sealedPaths) {
    if (!canonicallyEqual(receipt.*(path.field), path.required)) return false;
  }
  return true;
}

// Works on the text alone: the origin root is the folder of the standardized bundle path, and every
// origin path must be spelt exactly as that root joined with its place in the layout, so only an
// absolute bundle path already in standard form and named "Orvane Dev.app" can pass.
bool originTopologyValid(const R& receipt) {
  if (!receipt.bundlePath.starts_with('/')) return false;
  const std::string root = MacUiQaLexicalPath::parent(MacUiQaLexicalPath::standardized(receipt.bundlePath));
  for (const OriginPath& path : originPaths) {
    if (!canonicallyEqual(receipt.*(path.field), MacUiQaLexicalPath::joined(root, path.relative))) return false;
  }
  return true;
}

[[noreturn]] void fail(Kind kind) { throw MacUiQaPreparationReceiptError(kind); }

}  // namespace

const std::set<std::string, std::less<>>& exactFields() {
  static const std::set<std::string, std::less<>> names = std::apply(
      [](const auto&... row) { return std::set<std::string, std::less<>>{std::string(row.key)...}; }, R::fields());
  return names;
}

MacUiQaPreparationReceipt decodeExact(std::string_view bytes) {
  const JSON document = parseJSON(bytes);
  // The parser takes a bare scalar as a document; a receipt file must hold an object or an array, so
  // anything else fails like text that is not JSON, with the parser's own error.
  if (!document.is_object() && !document.is_array()) throw JSONDecodingError(notJSON);
  if (!document.is_object()) fail(Kind::fieldsInvalid);
  const std::set<std::string, std::less<>>& names = exactFields();
  if (document.size() != names.size()) fail(Kind::fieldsInvalid);
  for (const auto& member : document.items()) {
    if (!names.contains(member.key())) fail(Kind::fieldsInvalid);
  }
  try {
    return decodeRecord<R>(document);
  } catch (const std::exception&) {
    fail(Kind::jsonInvalid);
  }
}

ReasonList staticReasons(const MacUiQaPreparationReceipt& receipt) {
  ReasonList reasons;
  if (!canonicallyEqual(receipt.schema, receiptSchema)) reasons.emplace_back("preparation_receipt_schema_invalid");
  if (!canonicallyEqual(receipt.gateId, gateId)) reasons.emplace_back("preparation_receipt_gate_invalid");
  if (receipt.qualifiesRelease) reasons.emplace_back("preparation_receipt_release_claim_invalid");
  if (!separateGatesValid(receipt.requiredSeparateGateIds)) {
    reasons.emplace_back("preparation_receipt_separate_gates_invalid");
  }
  if (!canonicallyEqual(receipt.candidateKind, candidateKind)) {
    reasons.emplace_back("preparation_receipt_candidate_kind_invalid");
  }
  if (!receipt.requiresExternalCandidateApproval ||
      !canonicallyEqual(receipt.requiredApprovalSchema, MacUiQaSchemas::approval)) {
    reasons.emplace_back("preparation_receipt_approval_contract_invalid");
  }
  if (!canonicallyEqual(receipt.bundleIdentifier, bundleIdentifier) ||
      !canonicallyEqual(receipt.harnessMode, harnessMode)) {
    reasons.emplace_back("preparation_receipt_bundle_contract_invalid");
  }
  if (!receipt.coverageSourceMetadataNormalized) reasons.emplace_back("preparation_receipt_coverage_invalid");
  try {
    const std::string tree = sourceTreeFromCommitObject(receipt.sourceSha, receipt.sourceCommitObjectBase64);
    if (!canonicallyEqual(tree, receipt.sourceTreeObject)) {
      reasons.emplace_back("preparation_receipt_source_tree_commit_mismatch");
    }
  } catch (const MacUiQaPreparationReceiptError& error) {
    reasons.emplace_back(error.kind() == Kind::commitObjectShaMismatch
                             ? "preparation_receipt_source_sha_commit_mismatch"
                             : "preparation_receipt_source_commit_object_invalid");
  } catch (const std::exception&) {
    reasons.emplace_back("preparation_receipt_source_commit_object_invalid");
  }
  if (!sealedPathsValid(receipt)) reasons.emplace_back("preparation_receipt_sealed_paths_invalid");
  if (!originTopologyValid(receipt)) reasons.emplace_back("preparation_receipt_origin_topology_invalid");
  return reasons;
}

ReasonList mismatchReasons(const MacUiQaPreparationReceipt& receipt, const MacUiQaPreparationReceipt& expected) {
  if (receipt == expected) return {};
  return {"preparation_receipt_reconciliation_mismatch"};
}

std::string sourceTreeFromCommitObject(std::string_view sourceSha, std::string_view commitObjectBase64) {
  if (!MacUiQaAuthorizationValidator::isLowercaseHex(sourceSha, 40)) fail(Kind::commitObjectInvalid);
  // Bounded before anything is decoded, so a hostile receipt cannot make us decode or hash more.
  if (commitObjectBase64.empty() || commitObjectBase64.size() > maximumCommitObjectBase64Bytes) {
    fail(Kind::commitObjectInvalid);
  }
  const std::optional<std::vector<uint8_t>> decoded = base64Decoded(commitObjectBase64);
  if (!decoded || decoded->empty() || decoded->size() > maximumCommitObjectBytes) fail(Kind::commitObjectInvalid);
  // Only the one canonical text of an object passes.
  if (base64Encoded(*decoded) != commitObjectBase64) fail(Kind::commitObjectInvalid);

  const std::string_view object(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  std::string hashed = "commit " + std::to_string(object.size());
  hashed += '\0';
  hashed += object;
  if (sha1Hex(hashed) != sourceSha) fail(Kind::commitObjectShaMismatch);

  const std::size_t lineEnd = object.find('\n');
  if (lineEnd == std::string_view::npos) fail(Kind::commitObjectInvalid);
  const std::string_view firstLine = object.substr(0, lineEnd);
  if (firstLine.size() != treeLineBytes || !firstLine.starts_with(treePrefix)) fail(Kind::commitObjectInvalid);
  const std::string_view tree = firstLine.substr(treePrefix.size());
  // Lowercase hexadecimal digits are ASCII, hence valid UTF-8.
  if (!MacUiQaAuthorizationValidator::isLowercaseHex(tree, 40)) fail(Kind::commitObjectInvalid);
  // The empty line between the header and the message.
  if (object.find("\n\n") == std::string_view::npos) fail(Kind::commitObjectInvalid);
  return std::string(tree);
}

}  // namespace MacUiQaPreparationReceiptContract

}  // namespace orv::uiqa
