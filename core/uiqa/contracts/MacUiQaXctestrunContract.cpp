/*
 * Checks an xctestrun property list against one fixed layout and returns the single record that
 * such a file may describe. `inspect` runs the `steps` table in order over one shared `Walk`. The
 * first step reads the bytes. Later steps find each nested dictionary, check its exact key set and
 * the types of its lists and maps, then compare its pinned values from `expected()`. The first
 * failing step throws, and its code names the check. A passing document yields the fixed
 * `semantics` record with the SHA-256 of its JSON form. The pinned values and that record are
 * written separately, so changing one leaves the other as it was.
 */
#include "core/uiqa/contracts/MacUiQaXctestrunContract.h"

#include "support/Digest.h"
#include "support/JSONWriter.h"
#include "support/PropertyList.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace orv::uiqa::MacUiQaXctestrunContract {

// Runner app first, then the test bundle inside it. The pinned list is compared item by item, so
// the same paths in another order fail `test_target_contract`.
const TextList& dependentProductPaths() {
  static const TextList paths{"__TESTROOT__/Debug/OrvaneUITests-Runner.app",
                              "__TESTROOT__/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest"};
  return paths;
}

// A one-item list. A document that lists any further coverage product fails `coverage_contract`.
const TextList& coverageProductPaths() {
  static const TextList paths{
      "__TESTROOT__/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests"};
  return paths;
}

// Pinned through `plistMap`, so the document's map must hold exactly these entries: a missing,
// extra or differently spelt variable fails `test_target_contract`.
const TextMap& uiTargetEnvironment() {
  static const TextMap environment{
      {"APP_DISTRIBUTOR_ID_OVERRIDE", "com.apple.AppStore"},
      {"DYLD_FRAMEWORK_PATH", "__TESTROOT__/Debug"},
      {"DYLD_LIBRARY_PATH", "__TESTROOT__/Debug"},
      {"XCODE_SCHEME_NAME", "OrvaneUITests"},
      {"XCODE_TEST_PLAN_NAME", "OrvaneUITests"},
      {"__XCODE_BUILT_PRODUCTS_DIR_PATHS", "__TESTROOT__/Debug"},
      {"__XPC_DYLD_FRAMEWORK_PATH", "__TESTROOT__/Debug"},
      {"__XPC_DYLD_LIBRARY_PATH", "__TESTROOT__/Debug"},
  };
  return environment;
}

// Compared whole, like the other environments: the colon-separated values must match byte for
// byte, and their `__NAME__` placeholders are kept verbatim as text.
const TextMap& testingEnvironment() {
  static const TextMap environment{
      {"DYLD_FRAMEWORK_PATH",
       "__TESTROOT__/Debug:__SHAREDFRAMEWORKS__:__PLATFORMS__/MacOSX.platform/Developer/Library/Frameworks"},
      {"DYLD_INSERT_LIBRARIES", "__DEVELOPERUSRLIB__/libMainThreadChecker.dylib"},
      {"DYLD_LIBRARY_PATH", "__TESTROOT__/Debug:__PLATFORMS__/MacOSX.platform/Developer/usr/lib"},
      {"XCODE_SCHEME_NAME", "OrvaneUITests"},
      {"XCODE_TEST_PLAN_NAME", "OrvaneUITests"},
      {"__XCODE_BUILT_PRODUCTS_DIR_PATHS", "__TESTROOT__/Debug"},
      {"__XPC_DYLD_FRAMEWORK_PATH", "__TESTROOT__/Debug"},
      {"__XPC_DYLD_LIBRARY_PATH", "__TESTROOT__/Debug"},
  };
  return environment;
}

// The test host's own environment, held to this exact set of entries like the two maps above.
const TextMap& hostEnvironment() {
  static const TextMap environment{
      {"APP_DISTRIBUTOR_ID_OVERRIDE", "com.apple.AppStore"},
      {"DYLD_INSERT_LIBRARIES", "/usr/lib/libRPAC.dylib"},
      {"OS_ACTIVITY_DT_MODE", "YES"},
      {"PERFC_ENABLE_EXTENDED_DIAGNOSTIC_FORMAT", "1"},
      {"PERFC_ENABLE_PROFILE_MODE", "1"},
      {"PERFC_RESET_INSERT_LIBRARIES", "1"},
      {"PERFC_SUPPRESS_SYSTEM_REPORTS", "1"},
      {"SQLITE_ENABLE_THREAD_ASSERTIONS", "1"},
      {"TERM", "dumb"},
  };
  return environment;
}

std::string semanticSha256(const MacUiQaXctestrunSemantics& semantics) {
  // Encodes the record, writes it with the writer's `compactSortedJSON` option, and hashes the
  // resulting text, so the digest covers every field of the record as that option lays it out.
  return sha256Hex(writeJSON(encodeRecord(semantics), compactSortedJSON));
}

namespace {

using KeySet = std::set<std::string>;
// Keys with the values they are pinned to, examined in this order.
using PinnedValues = std::vector<std::pair<std::string, PlistValue>>;

// Each text item becomes a string value, so the list compares equal only to a document array of
// the same strings in the same order.
PlistValue plistList(const TextList& items) { return PlistValue(PlistArray(items.begin(), items.end())); }

// Builds a string-valued dictionary, so a pinned map never equals a document map whose values are
// numbers or booleans, even when they print alike.
PlistValue plistMap(const TextMap& entries) {
  PlistDictionary dictionary;
  for (const auto& [name, value] : entries) dictionary.emplace(name, PlistValue(value));
  return PlistValue(std::move(dictionary));
}

// Everything a document is compared against, built once.
struct Expectations {
  // Key sets are compared by `hasKeys` as exact sets: a missing key fails, and so does an extra
  // key, even one a newer tool might add.
  KeySet topLevelKeys{"CodeCoverageBuildableInfos", "ContainerInfo", "TestConfigurations", "TestPlan",
                      "__xctestrun_metadata__"};
  KeySet metadataKeys{"FormatVersion"};
  KeySet containerKeys{"ContainerName", "SchemeName"};
  KeySet testPlanKeys{"IsDefault", "Name"};
  KeySet configurationKeys{"IsEnabled", "Name", "TestTargets"};
  KeySet targetKeys{"BlueprintName",
                    "BlueprintProviderName",
                    "BlueprintProviderRelativePath",
                    "BundleIdentifiersForCrashReportEmphasis",
                    "ClangProfileDataDirectoryPath",
                    "CommandLineArguments",
                    "DefaultTestExecutionTimeAllowance",
                    "DependentProductPaths",
                    "DiagnosticCollectionPolicy",
                    "EnvironmentVariables",
                    "IsMemoryTaggingAddressSanitizerEnabled",
                    "IsUITestBundle",
                    "IsXCTRunnerHostedTestBundle",
                    "PreferredScreenCaptureFormat",
                    "ProcessNamesForCrashReportCollection",
                    "ProductModuleName",
                    "SystemAttachmentLifetime",
                    "TestBundlePath",
                    "TestHostBundleIdentifier",
                    "TestHostPath",
                    "TestLanguage",
                    "TestRegion",
                    "TestTimeoutsEnabled",
                    "TestingEnvironmentVariables",
                    "ToolchainsSettingValue",
                    "UITargetAppCommandLineArguments",
                    "UITargetAppEnvironmentVariables",
                    "UITargetAppPerformanceAntipatternCheckerEnabled",
                    "UseUITargetAppProvidedByTests",
                    "UserAttachmentLifetime"};
  KeySet coverageKeys{"Architectures", "BuildableIdentifier", "IncludeInReport", "IsStatic",
                      "Name",          "ProductPaths",        "SourceFiles",     "SourceFilesCommonPathPrefix",
                      "Toolchains"};

  // An integer 2; under `matches` a real 2.0 or a string "2" fails `format_version`.
  PinnedValues formatVersion{{"FormatVersion", 2}};
  PinnedValues container{{"ContainerName", "OrvaneUITests"}, {"SchemeName", "OrvaneUITests"}};
  PinnedValues testPlan{{"IsDefault", true}, {"Name", "OrvaneUITests"}};
  PinnedValues configuration{{"IsEnabled", true}, {"Name", "Test Scheme Action"}};
  // `TestTargets` is absent from this list because `hasKeys` already requires it and step
  // `test_configuration` reads it through `onlyElement`.
  PinnedValues target{
      {"TestHostPath", std::string(testHostPath)},
      {"TestBundlePath", std::string(testBundlePath)},
      {"DependentProductPaths", plistList(dependentProductPaths())},
      {"TestHostBundleIdentifier", std::string(testHostBundleIdentifier)},
      {"ProductModuleName", std::string(productModuleName)},
      {"BlueprintName", "OrvaneUITests"},
      {"BlueprintProviderName", "OrvaneUITests"},
      {"BlueprintProviderRelativePath", "OrvaneUITests.xcodeproj"},
      {"IsUITestBundle", true},
      {"IsXCTRunnerHostedTestBundle", true},
      {"UseUITargetAppProvidedByTests", true},
      {"SystemAttachmentLifetime", "keepNever"},
      {"UserAttachmentLifetime", "deleteOnSuccess"},
      {"PreferredScreenCaptureFormat", "screenRecording"},
      {"TestTimeoutsEnabled", false},
      {"ClangProfileDataDirectoryPath", "__DERIVEDDATA__/Build/ProfileData"},
      {"IsMemoryTaggingAddressSanitizerEnabled", false},
      {"TestLanguage", ""},
      {"TestRegion", ""},
      {"DefaultTestExecutionTimeAllowance", 600},
      {"DiagnosticCollectionPolicy", 1},
      {"UITargetAppPerformanceAntipatternCheckerEnabled", true},
      {"CommandLineArguments", PlistArray{}},
      {"UITargetAppCommandLineArguments", PlistArray{}},
      {"ToolchainsSettingValue", PlistArray{}},
      {"ProcessNamesForCrashReportCollection", PlistArray{"OrvaneUITests-Runner"}},
      {"BundleIdentifiersForCrashReportEmphasis", PlistArray{std::string(testBundleIdentifier)}},
      {"UITargetAppEnvironmentVariables", plistMap(uiTargetEnvironment())},
      {"TestingEnvironmentVariables", plistMap(testingEnvironment())},
      {"EnvironmentVariables", plistMap(hostEnvironment())},
  };
  // `Architectures`, `Toolchains` and `SourceFiles` sit in separate lists below, so each is
  // compared right after its own string-list step. They all share the code `coverage_contract`.
  PinnedValues coverage{
      {"ProductPaths", plistList(coverageProductPaths())},
      {"Name", "OrvaneUITests.xctest"},
      {"BuildableIdentifier", "715000000000000000000008:primary"},
      {"IncludeInReport", true},
      {"IsStatic", false},
  };
  PinnedValues architectures{{"Architectures", PlistArray{"arm64"}}};
  PinnedValues toolchains{{"Toolchains", PlistArray{"com.apple.dt.toolchain.XcodeDefault"}}};
  PinnedValues sources{{"SourceFiles", PlistArray{}}, {"SourceFilesCommonPathPrefix", ""}};

  // Every accepted document yields this one record, filled from the pinned values.
  MacUiQaXctestrunSemantics semantics{
      .formatVersion = 2,
      .configurationName = "Test Scheme Action",
      .testHostPath = std::string(testHostPath),
      .testBundlePath = std::string(testBundlePath),
      .dependentProductPaths = dependentProductPaths(),
      .codeCoverageProductPaths = coverageProductPaths(),
      .testHostBundleIdentifier = std::string(testHostBundleIdentifier),
      .testBundleIdentifier = std::string(testBundleIdentifier),
      .productModuleName = std::string(productModuleName),
      .useUiTargetAppProvidedByTests = true,
      .systemAttachmentLifetime = "keepNever",
      .userAttachmentLifetime = "deleteOnSuccess",
      .preferredScreenCaptureFormat = "screenRecording",
      .testTimeoutsEnabled = false,
      .clangProfileDataDirectoryPath = "__DERIVEDDATA__/Build/ProfileData",
      .memoryTaggingAddressSanitizerEnabled = false,
      .defaultTestExecutionTimeAllowance = 600,
      .diagnosticCollectionPolicy = 1,
      .uiTargetAppPerformanceAntipatternCheckerEnabled = true,
      .commandLineArguments = {},
      .uiTargetAppCommandLineArguments = {},
      .toolchainsSettingValue = {},
      .crashProcessNames = {"OrvaneUITests-Runner"},
      .crashBundleIdentifiers = {std::string(testBundleIdentifier)},
      .uiTargetEnvironment = uiTargetEnvironment(),
      .testingEnvironment = testingEnvironment(),
      .hostEnvironment = hostEnvironment(),
  };
};

const Expectations& expected() {
  // A function-local static, built on first use and then shared by every later step and call.
  static const Expectations expectations;
  return expectations;
}

// What the steps have found so far; each step reads what earlier steps stored.
struct Walk {
  std::string_view bytes;
  // Owns the parsed document; every pointer below points into it. A copied `Walk` would keep
  // pointing into the original's document.
  std::optional<PlistValue> document;
  const PlistDictionary* top = nullptr;
  const PlistDictionary* metadata = nullptr;
  const PlistDictionary* container = nullptr;
  const PlistDictionary* testPlan = nullptr;
  // The lone array element and its dictionary view are held apart, so a count failure and a type
  // failure report different codes.
  const PlistValue* onlyConfiguration = nullptr;
  const PlistDictionary* configuration = nullptr;
  const PlistValue* onlyTarget = nullptr;
  const PlistDictionary* target = nullptr;
  const PlistValue* onlyCoverage = nullptr;
  const PlistDictionary* coverage = nullptr;
};

const PlistValue* member(const PlistDictionary* dictionary, const char* key) {
  // Returns null for a missing key. Every caller passes a dictionary that an earlier step has
  // already found non-null.
  const auto found = dictionary->find(key);
  return found == dictionary->end() ? nullptr : &found->second;
}

const PlistDictionary* dictionaryAt(const PlistDictionary* dictionary, const char* key) {
  const PlistValue* value = member(dictionary, key);
  // Null both when the key is missing and when its value is not a dictionary. The calling step
  // reports either case with the same code.
  return value ? value->dictionary() : nullptr;
}

// The one element of an array that must hold exactly one; nothing for anything else.
const PlistValue* onlyElement(const PlistValue* value) {
  // A missing value, a non-array, an empty array or one of two elements all give null. For
  // example, `TestConfigurations` holding two dictionaries fails `test_configuration_count`.
  const PlistArray* array = value ? value->array() : nullptr;
  return array && array->size() == 1 ? &array->front() : nullptr;
}

// Exactly these keys, none missing and none added. Both sides are ordered by bytes, so the key sets
// compare as sequences; the order of the document does not matter.
bool hasKeys(const PlistDictionary* dictionary, const KeySet& keys) {
  // The two-range form of `std::equal` also compares the lengths. One key too many or too few
  // fails even when every shared key matches.
  return std::equal(dictionary->begin(), dictionary->end(), keys.begin(), keys.end(),
                    [](const auto& entry, const std::string& key) { return entry.first == key; });
}

// Values compare by kind and content: strings byte for byte, lists item by item in order, maps entry by
// entry. A real never equals an integer, nor an integer a boolean or a UID.
bool matches(const PlistDictionary* dictionary, const PinnedValues& pinned) {
  for (const auto& [key, value] : pinned) {
    const PlistValue* found = member(dictionary, key.c_str());
    // A missing key counts as a mismatch. Pinned keys are checked in list order, and the first
    // mismatch stops the loop.
    if (!found || !(*found == value)) return false;
  }
  return true;
}

bool isStringList(const PlistDictionary* dictionary, const char* key) {
  const PlistValue* value = member(dictionary, key);
  const PlistArray* array = value ? value->array() : nullptr;
  // An empty array passes, since `all_of` over no items is true. A non-array or a missing key
  // fails.
  return array && std::all_of(array->begin(), array->end(), [](const PlistValue& item) { return item.string(); });
}

bool isStringMap(const PlistDictionary* dictionary, const char* key) {
  const PlistDictionary* map = dictionaryAt(dictionary, key);
  // An empty map passes. Any value that is not a string, such as the integer 1 for a variable,
  // fails the step.
  return map && std::all_of(map->begin(), map->end(), [](const auto& entry) { return entry.second.string(); });
}

struct Step {
  // Nothing for the reading step, whose failure is the reader's own error.
  const char* code;
  // Returns false on failure. It may also fill `Walk` fields that later steps dereference without
  // checking for null.
  bool (*passes)(Walk&);
};

// The checks in order; the first that fails decides the error. A dictionary is stored by the step that
// finds it, and its key set is checked by the next step, before any of its values is read.
constexpr std::array<Step, 39> steps{{
    {nullptr,
     [](Walk& walk) {
       // The size bound is checked before parsing. An oversized input therefore fails as a read
       // error and is never handed to the reader.
       if (walk.bytes.size() > maximumDocumentSize) return false;
       walk.document = readPropertyList(walk.bytes);
       // An unreadable document stops here, which is why the next step may dereference
       // `walk.document` directly.
       return walk.document.has_value();
     }},
    {"document", [](Walk& walk) { return (walk.top = walk.document->dictionary()) != nullptr; }},
    {"top_level_fields", [](Walk& walk) { return hasKeys(walk.top, expected().topLevelKeys); }},
    {"metadata",
     [](Walk& walk) { return (walk.metadata = dictionaryAt(walk.top, "__xctestrun_metadata__")) != nullptr; }},
    {"metadata_fields", [](Walk& walk) { return hasKeys(walk.metadata, expected().metadataKeys); }},
    {"format_version", [](Walk& walk) { return matches(walk.metadata, expected().formatVersion); }},
    {"container", [](Walk& walk) { return (walk.container = dictionaryAt(walk.top, "ContainerInfo")) != nullptr; }},
    {"container_fields", [](Walk& walk) { return hasKeys(walk.container, expected().containerKeys); }},
    {"container", [](Walk& walk) { return matches(walk.container, expected().container); }},
    {"test_plan", [](Walk& walk) { return (walk.testPlan = dictionaryAt(walk.top, "TestPlan")) != nullptr; }},
    {"test_plan_fields", [](Walk& walk) { return hasKeys(walk.testPlan, expected().testPlanKeys); }},
    {"test_plan", [](Walk& walk) { return matches(walk.testPlan, expected().testPlan); }},
    {"test_configuration_count",
     [](Walk& walk) {
       // Stores the element only when the array holds exactly one. The next step's dereference
       // relies on this step having passed.
       return (walk.onlyConfiguration = onlyElement(member(walk.top, "TestConfigurations"))) != nullptr;
     }},
    {"test_configuration",
     [](Walk& walk) { return (walk.configuration = walk.onlyConfiguration->dictionary()) != nullptr; }},
    {"test_configuration_fields", [](Walk& walk) { return hasKeys(walk.configuration, expected().configurationKeys); }},
    {"test_configuration",
     [](Walk& walk) {
       // The `&&` sets `onlyTarget` only after the configuration's pinned values match. If
       // `TestTargets` does not hold exactly one element, the error code is still
       // `test_configuration`, not a target code.
       return matches(walk.configuration, expected().configuration) &&
              (walk.onlyTarget = onlyElement(member(walk.configuration, "TestTargets")));
     }},
    {"test_target", [](Walk& walk) { return (walk.target = walk.onlyTarget->dictionary()) != nullptr; }},
    {"test_target_fields", [](Walk& walk) { return hasKeys(walk.target, expected().targetKeys); }},
    {"dependent_products", [](Walk& walk) { return isStringList(walk.target, "DependentProductPaths"); }},
    {"command_arguments", [](Walk& walk) { return isStringList(walk.target, "CommandLineArguments"); }},
    {"ui_arguments", [](Walk& walk) { return isStringList(walk.target, "UITargetAppCommandLineArguments"); }},
    {"toolchains", [](Walk& walk) { return isStringList(walk.target, "ToolchainsSettingValue"); }},
    {"crash_processes", [](Walk& walk) { return isStringList(walk.target, "ProcessNamesForCrashReportCollection"); }},
    {"crash_bundles", [](Walk& walk) { return isStringList(walk.target, "BundleIdentifiersForCrashReportEmphasis"); }},
    {"ui_environment", [](Walk& walk) { return isStringMap(walk.target, "UITargetAppEnvironmentVariables"); }},
    {"testing_environment", [](Walk& walk) { return isStringMap(walk.target, "TestingEnvironmentVariables"); }},
    {"host_environment", [](Walk& walk) { return isStringMap(walk.target, "EnvironmentVariables"); }},
    {"test_target_contract", [](Walk& walk) { return matches(walk.target, expected().target); }},
    {"coverage_count",
     [](Walk& walk) {
       // Same pattern as the configuration count: any number of coverage entries other than one
       // fails `coverage_count`.
       return (walk.onlyCoverage = onlyElement(member(walk.top, "CodeCoverageBuildableInfos"))) != nullptr;
     }},
    {"coverage", [](Walk& walk) { return (walk.coverage = walk.onlyCoverage->dictionary()) != nullptr; }},
    {"coverage_fields", [](Walk& walk) { return hasKeys(walk.coverage, expected().coverageKeys); }},
    {"coverage_products", [](Walk& walk) { return isStringList(walk.coverage, "ProductPaths"); }},
    {"coverage_contract", [](Walk& walk) { return matches(walk.coverage, expected().coverage); }},
    {"coverage_architectures", [](Walk& walk) { return isStringList(walk.coverage, "Architectures"); }},
    {"coverage_contract", [](Walk& walk) { return matches(walk.coverage, expected().architectures); }},
    {"coverage_toolchains", [](Walk& walk) { return isStringList(walk.coverage, "Toolchains"); }},
    {"coverage_contract", [](Walk& walk) { return matches(walk.coverage, expected().toolchains); }},
    {"coverage_sources", [](Walk& walk) { return isStringList(walk.coverage, "SourceFiles"); }},
    {"coverage_contract", [](Walk& walk) { return matches(walk.coverage, expected().sources); }},
}};

}  // namespace

MacUiQaXctestrunInspection inspect(std::string_view data) {
  Walk walk;
  walk.bytes = data;
  // Steps depend on pointers stored by earlier steps. Reordering the table can dereference null,
  // and it changes which code a bad document reports.
  for (const Step& step : steps) {
    if (step.passes(walk)) continue;
    // Only the reading step has no code. Its failure throws the property-list reader's error type
    // instead of a contract error.
    if (!step.code) throw PropertyListReadError();
    throw MacUiQaXctestrunContractError::invalid(step.code);
  }
  // Every accepted document yields the same record, so its digest is taken once.
  static const MacUiQaXctestrunInspection accepted{expected().semantics, semanticSha256(expected().semantics)};
  return accepted;
}

}  // namespace orv::uiqa::MacUiQaXctestrunContract
