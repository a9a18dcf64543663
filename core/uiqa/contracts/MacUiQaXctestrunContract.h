#pragma once

#include "core/uiqa/contracts/MacUiQaXctestrunSemantics.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace orv::uiqa {

// What an accepted test-run property list yields: the pinned settings and the lowercase hexadecimal
// SHA-256 of their canonical JSON, the value a candidate carries as its semantic test-run digest.
struct MacUiQaXctestrunInspection {
  MacUiQaXctestrunSemantics semantics;
  std::string semanticSha256;

  friend bool operator==(const MacUiQaXctestrunInspection& a, const MacUiQaXctestrunInspection& b) {
    return a.semantics == b.semantics && a.semanticSha256 == b.semanticSha256;
  }
};

// The one way a test-run property list fails the contract: `invalid`, carrying only the snake_case code
// of the first check it failed (also what `what()` returns); never a value taken from the document.
class MacUiQaXctestrunContractError : public std::runtime_error {
 public:
  static MacUiQaXctestrunContractError invalid(std::string code) {
    return MacUiQaXctestrunContractError(std::move(code));
  }
  const std::string& code() const { return code_; }

 private:
  explicit MacUiQaXctestrunContractError(std::string code) : std::runtime_error(code), code_(std::move(code)) {}
  std::string code_;
};

// The contract that accepts exactly one shape of a sealed build's test-run property list: one
// container, one test plan, one configuration with one test target, one code-coverage entry, and every
// setting pinned. Placeholders such as "__TESTROOT__" are literal text and never expanded. Pure: the
// caller reads the file and passes its bytes. The lists and environments are built once, on first use,
// and only read afterwards, so `inspect` may run on several threads at once.
namespace MacUiQaXctestrunContract {

inline constexpr std::string_view testHostPath = "__TESTROOT__/Debug/OrvaneUITests-Runner.app";
inline constexpr std::string_view testBundlePath = "__TESTHOST__/Contents/PlugIns/OrvaneUITests.xctest";
inline constexpr std::string_view testHostBundleIdentifier = "com.velmora.orvane.uitests.xctrunner";
inline constexpr std::string_view testBundleIdentifier = "com.velmora.orvane.uitests";
inline constexpr std::string_view productModuleName = "OrvaneUITests";

// The runner app, then the UI-test bundle inside it.
const TextList& dependentProductPaths();
// The UI-test executable.
const TextList& coverageProductPaths();
// The target's "UITargetAppEnvironmentVariables", "TestingEnvironmentVariables" and
// "EnvironmentVariables", entry for entry.
const TextMap& uiTargetEnvironment();
const TextMap& testingEnvironment();
const TextMap& hostEnvironment();

// An accepted document is a few kilobytes in either format. Anything larger is refused before it is
// parsed, which also keeps the parser's nesting well inside a thread's stack.
inline constexpr std::size_t maximumDocumentSize = 32 * 1024;

// The lowercase hexadecimal SHA-256 of the record's canonical JSON: compact, keys in ascending byte
// order at every level, "/" written as itself. The JSON writer's error passes through unchanged.
std::string semanticSha256(const MacUiQaXctestrunSemantics& semantics);

// Checks the document step by step and throws at the first deviation:
// MacUiQaXctestrunContractError::invalid with that step's code, or PropertyListReadError when the bytes
// are empty, larger than `maximumDocumentSize` or not a property list the reader accepts. Kinds are
// strict: a real is never an integer, 0 or 1 never a boolean, a UID never an integer. A dictionary's key
// set is checked before any of its values is read. Every accepted document yields the same result.
MacUiQaXctestrunInspection inspect(std::string_view data);

}  // namespace MacUiQaXctestrunContract

}  // namespace orv::uiqa
