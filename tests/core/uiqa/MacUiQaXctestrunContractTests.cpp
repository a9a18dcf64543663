/*
 * Checks the xctestrun contract end to end: it builds the single property list the contract
 * accepts, writes it as XML, as binary and as hand-written XML with keys reversed, and expects
 * inspect to return equal inspections whose semantic digest matches a fixed value. A table of
 * one-change variants pins the error code the first failing check reports, in both formats. Other
 * tests feed non-dictionary roots and malformed, oversized and maximally nested bytes, the nested
 * ones on a small-stack thread. The last tests cover the semantics record's JSON form and equality
 * rules.
 */
#include "core/uiqa/contracts/MacUiQaXctestrunContract.h"
#include "support/PropertyList.h"
#include "tests/core/uiqa/UiQaFixtures.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::uiqa {
namespace {

namespace Contract = MacUiQaXctestrunContract;

// Copies a text map into a dictionary of string values, so the accepted document's environment
// tables come from the contract's own constants instead of being repeated here.
PlistDictionary plistMap(const TextMap& entries) {
  PlistDictionary out;
  for (const auto& [name, value] : entries) out.emplace(name, value);
  return out;
}

// The one shape the contract accepts, written out literally rather than from the contract's constants
// wherever the text is short enough to read.
PlistDictionary acceptedDocument() {
  // The one test target; it has no TestBundleIdentifier key, and adding one is refused as an extra
  // field.
  const PlistDictionary target{
      {"BlueprintName", "OrvaneUITests"},
      {"BlueprintProviderName", "OrvaneUITests"},
      {"BlueprintProviderRelativePath", "OrvaneUITests.xcodeproj"},
      {"BundleIdentifiersForCrashReportEmphasis", PlistArray{"com.velmora.orvane.uitests"}},
      {"ClangProfileDataDirectoryPath", "__DERIVEDDATA__/Build/ProfileData"},
      {"CommandLineArguments", PlistArray{}},
      {"DefaultTestExecutionTimeAllowance", 600},
      {"DependentProductPaths",
       PlistArray{"__TESTROOT__/Debug/OrvaneUITests-Runner.app",
                  "__TESTROOT__/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest"}},
      {"DiagnosticCollectionPolicy", 1},
      {"EnvironmentVariables", plistMap(Contract::hostEnvironment())},
      {"IsMemoryTaggingAddressSanitizerEnabled", false},
      {"IsUITestBundle", true},
      {"IsXCTRunnerHostedTestBundle", true},
      {"PreferredScreenCaptureFormat", "screenRecording"},
      {"ProcessNamesForCrashReportCollection", PlistArray{"OrvaneUITests-Runner"}},
      {"ProductModuleName", "OrvaneUITests"},
      {"SystemAttachmentLifetime", "keepNever"},
      {"TestBundlePath", "__TESTHOST__/Contents/PlugIns/OrvaneUITests.xctest"},
      {"TestHostBundleIdentifier", "com.velmora.orvane.uitests.xctrunner"},
      {"TestHostPath", "__TESTROOT__/Debug/OrvaneUITests-Runner.app"},
      {"TestLanguage", ""},
      {"TestRegion", ""},
      {"TestTimeoutsEnabled", false},
      {"TestingEnvironmentVariables", plistMap(Contract::testingEnvironment())},
      {"ToolchainsSettingValue", PlistArray{}},
      {"UITargetAppCommandLineArguments", PlistArray{}},
      {"UITargetAppEnvironmentVariables", plistMap(Contract::uiTargetEnvironment())},
      {"UITargetAppPerformanceAntipatternCheckerEnabled", true},
      {"UseUITargetAppProvidedByTests", true},
      {"UserAttachmentLifetime", "deleteOnSuccess"},
  };
  const PlistDictionary coverage{
      {"Architectures", PlistArray{"arm64"}},
      {"BuildableIdentifier", "715000000000000000000008:primary"},
      {"IncludeInReport", true},
      {"IsStatic", false},
      {"Name", "OrvaneUITests.xctest"},
      {"ProductPaths",
       PlistArray{"__TESTROOT__/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/"
                  "OrvaneUITests"}},
      {"SourceFiles", PlistArray{}},
      {"SourceFilesCommonPathPrefix", ""},
      {"Toolchains", PlistArray{"com.apple.dt.toolchain.XcodeDefault"}},
  };
  // Five top-level keys, with FormatVersion 2 the only version the contract accepts.
  return PlistDictionary{
      {"CodeCoverageBuildableInfos", PlistArray{coverage}},
      {"ContainerInfo", PlistDictionary{{"ContainerName", "OrvaneUITests"}, {"SchemeName", "OrvaneUITests"}}},
      {"TestConfigurations",
       PlistArray{
           PlistDictionary{{"IsEnabled", true}, {"Name", "Test Scheme Action"}, {"TestTargets", PlistArray{target}}}}},
      {"TestPlan", PlistDictionary{{"IsDefault", true}, {"Name", "OrvaneUITests"}}},
      {"__xctestrun_metadata__", PlistDictionary{{"FormatVersion", 2}}},
  };
}

// Only the three characters that matter inside element text are escaped; quotes need no escaping
// there.
std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// XML written by hand as an editor might leave it: every dictionary's keys in reverse order.
void appendReversedXml(const PlistValue& value, std::string& out) {
  // Handles just the kinds the accepted document uses; any other kind reaches the logic_error,
  // which outcome does not catch, so the calling test fails.
  if (const auto* text = value.string()) {
    out += "<string>" + xmlEscaped(*text) + "</string>";
  } else if (const auto* integer = value.integer()) {
    out += "<integer>" + std::to_string(*integer) + "</integer>";
  } else if (const auto* flag = value.boolean()) {
    out += *flag ? "<true/>" : "<false/>";
  } else if (const auto* array = value.array()) {
    out += "<array>\n";
    for (const PlistValue& item : *array) appendReversedXml(item, out);
    out += "</array>\n";
  } else if (const auto* dictionary = value.dictionary()) {
    out += "<dict>\n";
    // Walking rbegin to rend emits keys opposite to the dictionary's own iteration order, which
    // shows inspect does not depend on key order.
    for (auto entry = dictionary->rbegin(); entry != dictionary->rend(); ++entry) {
      out += "<key>" + xmlEscaped(entry->first) + "</key>";
      appendReversedXml(entry->second, out);
      out += "\n";
    }
    out += "</dict>\n";
  } else {
    throw std::logic_error("the accepted document holds no other kind");
  }
}

// Wraps the body in the XML declaration, DOCTYPE and plist element.
std::string reversedXml(const PlistValue& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  appendReversedXml(value, out);
  return out + "</plist>\n";
}

// The code `inspect` throws for the bytes, or "accepted" / "reader" for the other two outcomes.
std::string outcome(const std::string& bytes) {
  try {
    Contract::inspect(bytes);
    return "accepted";
  } catch (const MacUiQaXctestrunContractError& error) {
    return error.code();
  } catch (const PropertyListReadError&) {
    return "reader";
  }
}

// Runs `work` on a thread whose stack is 1 MB, the smallest a thread is commonly given, and rethrows
// what it threw. A stack overflow ends the whole test program. AddressSanitizer pads every frame with
// guard zones, several times its size, so a sanitized build gets a stack that many times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSmallStackBytes = 8 * 1024 * 1024;
#else
constexpr size_t kSmallStackBytes = 1024 * 1024;
#endif
// Job lives on the caller's stack and stays valid because the caller joins before returning.
// Exceptions are caught inside the thread, since one escaping the start routine would end the
// program, and rethrown here on the caller's thread.
void onSmallStack(const std::function<void()>& work) {
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
  } job{&work, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kSmallStackBytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        auto* running = static_cast<Job*>(argument);
        try {
          (*running->work)();
        } catch (...) {
          running->error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  // pthread_create has already read the attributes, so they can be destroyed before the join.
  pthread_attr_destroy(&attributes);
  // If creation failed there is no thread to join, and ASSERT_EQ returns from this function at
  // once.
  ASSERT_EQ(started, 0);
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

// The accepted document's bytes, padded with blanks before the root element to exactly `size` bytes.
std::string paddedTo(size_t size) {
  // size must be at least the written document's size, since the pad count is the unsigned
  // difference. Blanks before the root element are ignorable, so the padded bytes read as the same
  // document and only their length changes.
  std::string xml = writePropertyList(PlistValue(acceptedDocument()), PlistFormat::xml);
  const size_t root = xml.find("<plist");
  xml.insert(root, size - xml.size(), ' ');
  return xml;
}

// Semantic digest of the accepted document; changing the document or how the semantics are encoded
// changes it and fails the golden checks.
constexpr const char* goldenSemanticSha256 = "b2e867c4362707ec8b7df44c49ee76541bf2d40807afa0c2fdc648dcba53759f";

TEST(MacUiQaXctestrunContract, AcceptsTheDocumentInEitherFormatAndInAnyKeyOrder) {
  const PlistValue document(acceptedDocument());
  // Equal inspections from writer XML, writer binary and reversed-key XML mean neither format nor
  // key order reaches the semantics.
  const MacUiQaXctestrunInspection fromXml = Contract::inspect(writePropertyList(document, PlistFormat::xml));
  const MacUiQaXctestrunInspection fromBinary = Contract::inspect(writePropertyList(document, PlistFormat::binary));
  const MacUiQaXctestrunInspection fromReversed = Contract::inspect(reversedXml(document));
  EXPECT_TRUE(fromXml == fromBinary);
  EXPECT_TRUE(fromXml == fromReversed);
  // Inspecting the same bytes twice gives equal results.
  EXPECT_TRUE(fromXml == Contract::inspect(writePropertyList(document, PlistFormat::xml)));
  EXPECT_EQ(fromXml.semanticSha256, goldenSemanticSha256);
  // Recomputing from the semantics alone gives the stored digest, so the digest depends on the
  // semantics and not on the bytes read.
  EXPECT_EQ(Contract::semanticSha256(fromXml.semantics), goldenSemanticSha256);

  const MacUiQaXctestrunSemantics& semantics = fromXml.semantics;
  EXPECT_EQ(semantics.formatVersion, 2);
  EXPECT_EQ(semantics.configurationName, "Test Scheme Action");
  EXPECT_EQ(semantics.testBundleIdentifier, "com.velmora.orvane.uitests");
  EXPECT_EQ(semantics.codeCoverageProductPaths, Contract::coverageProductPaths());
  EXPECT_EQ(semantics.defaultTestExecutionTimeAllowance, 600);
  EXPECT_FALSE(semantics.testTimeoutsEnabled);
  EXPECT_TRUE(semantics.uiTargetAppPerformanceAntipatternCheckerEnabled);
  EXPECT_TRUE(semantics.commandLineArguments.empty());
  EXPECT_EQ(semantics.crashProcessNames, TextList{"OrvaneUITests-Runner"});
  EXPECT_EQ(semantics.hostEnvironment.size(), 9u);
  EXPECT_EQ(semantics.hostEnvironment.at("TERM"), "dumb");
}

TEST(MacUiQaXctestrunContract, DigestIsOverCompactJsonWithKeysInByteOrder) {
  const MacUiQaXctestrunSemantics semantics =
      Contract::inspect(writePropertyList(PlistValue(acceptedDocument()), PlistFormat::xml)).semantics;
  // In ASCII T (0x54) sorts before i (0x69) and U (0x55) before r (0x72); a case-insensitive sort
  // would put both pairs the other way round.
  const std::string json = writeJSON(encodeRecord(semantics));
  // Byte order puts "testTimeoutsEnabled" before "testingEnvironment" and "useUi..." before "userAtt...".
  EXPECT_LT(json.find("\"testTimeoutsEnabled\""), json.find("\"testingEnvironment\""));
  EXPECT_LT(json.find("\"useUiTargetAppProvidedByTests\""), json.find("\"userAttachmentLifetime\""));
  // Compact means no blank between the colon and the value.
  EXPECT_NE(json.find("\"testHostPath\":\"__TESTROOT__/Debug/OrvaneUITests-Runner.app\""), std::string::npos);

  MacUiQaXctestrunSemantics changed = semantics;
  changed.hostEnvironment["TERM"] = "xterm";
  // One changed environment value is enough to change the digest.
  EXPECT_NE(Contract::semanticSha256(changed), goldenSemanticSha256);
}

// One change to the accepted document and the code it must give. Each change is applied to the value
// before it is written, in both formats.
struct Change {
  const char* name;
  std::function<void(PlistDictionary&)> apply;
  const char* code;
};

// The accessors return pointers to const, so these helpers cast that away to edit in place, which
// relies on the dictionary passed in being non-const. The key must exist, or at throws, and must
// hold the kind asked for.
PlistDictionary& dict(PlistDictionary& parent, const char* key) {
  return const_cast<PlistDictionary&>(*parent.at(key).dictionary());
}
PlistArray& array(PlistDictionary& parent, const char* key) { return const_cast<PlistArray&>(*parent.at(key).array()); }
// configuration, target and coverage take the first element of their arrays, so those arrays must
// not yet be empty.
PlistDictionary& configuration(PlistDictionary& document) {
  return const_cast<PlistDictionary&>(*array(document, "TestConfigurations").front().dictionary());
}
PlistDictionary& target(PlistDictionary& document) {
  return const_cast<PlistDictionary&>(*array(configuration(document), "TestTargets").front().dictionary());
}
PlistDictionary& coverage(PlistDictionary& document) {
  return const_cast<PlistDictionary&>(*array(document, "CodeCoverageBuildableInfos").front().dictionary());
}

const std::vector<Change>& changes() {
  using D = PlistDictionary;
  // A wrong kind or value at a step gives that step's code, a missing or extra key gives its
  // _fields code, and target and coverage entries whose keys pass are compared whole with the
  // contract, giving the _contract codes. Kinds are strict: the real 2.0, a UID of 2, the string
  // "2" or the integer 1 for true are all refused. A dictionary in place of the configurations
  // array counts as a wrong count, and a configuration without exactly one target fails the
  // configuration step itself.
  static const std::vector<Change> table{
      {"ExtraTopLevelKey",
       [](D& d) {
         // A key that differs from the metadata key only by a suffix is still extra; the top-level
         // key set must be exact.
         d["__xctestrun_metadata_2__"] = D{{"FormatVersion", 2}};
       },
       "top_level_fields"},
      {"MissingTestPlan", [](D& d) { d.erase("TestPlan"); }, "top_level_fields"},
      {"MetadataIsAString", [](D& d) { d["__xctestrun_metadata__"] = "2"; }, "metadata"},
      {"MetadataExtraKey", [](D& d) { dict(d, "__xctestrun_metadata__")["Other"] = 1; }, "metadata_fields"},
      {"FormatVersionOne", [](D& d) { dict(d, "__xctestrun_metadata__")["FormatVersion"] = 1; }, "format_version"},
      {"FormatVersionString", [](D& d) { dict(d, "__xctestrun_metadata__")["FormatVersion"] = "2"; }, "format_version"},
      {"FormatVersionReal", [](D& d) { dict(d, "__xctestrun_metadata__")["FormatVersion"] = 2.0; }, "format_version"},
      {"FormatVersionUid", [](D& d) { dict(d, "__xctestrun_metadata__")["FormatVersion"] = PlistUid{2}; },
       "format_version"},
      {"ContainerIsAnArray", [](D& d) { d["ContainerInfo"] = PlistArray{}; }, "container"},
      {"ContainerMissingScheme", [](D& d) { dict(d, "ContainerInfo").erase("SchemeName"); }, "container_fields"},
      {"SchemeNameOtherCase", [](D& d) { dict(d, "ContainerInfo")["SchemeName"] = "orvaneuitests"; }, "container"},
      {"TestPlanExtraKey", [](D& d) { dict(d, "TestPlan")["Extra"] = true; }, "test_plan_fields"},
      {"TestPlanNotDefault", [](D& d) { dict(d, "TestPlan")["IsDefault"] = false; }, "test_plan"},
      {"TestPlanDefaultAsOne", [](D& d) { dict(d, "TestPlan")["IsDefault"] = 1; }, "test_plan"},
      {"TestPlanNameTrailingBlank", [](D& d) { dict(d, "TestPlan")["Name"] = "OrvaneUITests "; }, "test_plan"},
      {"NoConfigurations", [](D& d) { array(d, "TestConfigurations").clear(); }, "test_configuration_count"},
      {"TwoConfigurations",
       [](D& d) { array(d, "TestConfigurations").push_back(array(d, "TestConfigurations").front()); },
       "test_configuration_count"},
      {"ConfigurationsIsADictionary", [](D& d) { d["TestConfigurations"] = D{}; }, "test_configuration_count"},
      {"ConfigurationIsAString", [](D& d) { array(d, "TestConfigurations").front() = "x"; }, "test_configuration"},
      {"ConfigurationExtraKey", [](D& d) { configuration(d)["Extra"] = ""; }, "test_configuration_fields"},
      {"ConfigurationDisabled", [](D& d) { configuration(d)["IsEnabled"] = false; }, "test_configuration"},
      {"ConfigurationOtherName", [](D& d) { configuration(d)["Name"] = "Test Scheme"; }, "test_configuration"},
      {"TwoTargets",
       [](D& d) { array(configuration(d), "TestTargets").push_back(array(configuration(d), "TestTargets").front()); },
       "test_configuration"},
      {"NoTargets", [](D& d) { array(configuration(d), "TestTargets").clear(); }, "test_configuration"},
      {"TargetIsAnArray", [](D& d) { array(configuration(d), "TestTargets").front() = PlistArray{}; }, "test_target"},
      {"TargetMissingKey", [](D& d) { target(d).erase("TestRegion"); }, "test_target_fields"},
      {"TargetExtraKeyAndWrongValue",
       [](D& d) {
         // Adding a key and changing a value together yields the key-set code, so keys are checked
         // before any value.
         target(d)["TestBundleIdentifier"] = "com.velmora.orvane.uitests";
         target(d)["TestHostPath"] = "elsewhere";
       },
       "test_target_fields"},
      {"DependentProductsAsString",
       [](D& d) { target(d)["DependentProductPaths"] = "__TESTROOT__/Debug/OrvaneUITests-Runner.app"; },
       "dependent_products"},
      {"CommandArgumentsHoldANumber", [](D& d) { target(d)["CommandLineArguments"] = PlistArray{1}; },
       "command_arguments"},
      {"UiArgumentsAsDictionary", [](D& d) { target(d)["UITargetAppCommandLineArguments"] = D{}; }, "ui_arguments"},
      {"ToolchainsAsString", [](D& d) { target(d)["ToolchainsSettingValue"] = ""; }, "toolchains"},
      {"CrashProcessesHoldAnArray",
       [](D& d) { target(d)["ProcessNamesForCrashReportCollection"] = PlistArray{PlistArray{}}; }, "crash_processes"},
      {"CrashBundlesAsString",
       [](D& d) { target(d)["BundleIdentifiersForCrashReportEmphasis"] = "com.velmora.orvane.uitests"; },
       "crash_bundles"},
      {"UiEnvironmentValueIsANumber", [](D& d) { dict(target(d), "UITargetAppEnvironmentVariables")["TERM"] = 1; },
       "ui_environment"},
      {"TestingEnvironmentAsArray", [](D& d) { target(d)["TestingEnvironmentVariables"] = PlistArray{}; },
       "testing_environment"},
      {"HostEnvironmentValueIsBoolean", [](D& d) { dict(target(d), "EnvironmentVariables")["TERM"] = true; },
       "host_environment"},
      {"DependentProductsSwapped",
       [](D& d) {
         // Both paths remain and only their order differs, so the list is compared in order.
         std::swap(array(target(d), "DependentProductPaths")[0], array(target(d), "DependentProductPaths")[1]);
       },
       "test_target_contract"},
      {"TestLanguageBlank", [](D& d) { target(d)["TestLanguage"] = " "; }, "test_target_contract"},
      {"TimeAllowanceReal", [](D& d) { target(d)["DefaultTestExecutionTimeAllowance"] = 600.0; },
       "test_target_contract"},
      {"TimeAllowanceUid", [](D& d) { target(d)["DefaultTestExecutionTimeAllowance"] = PlistUid{600}; },
       "test_target_contract"},
      {"DiagnosticPolicyAsTrue", [](D& d) { target(d)["DiagnosticCollectionPolicy"] = true; }, "test_target_contract"},
      {"UiTestBundleAsOne", [](D& d) { target(d)["IsUITestBundle"] = 1; }, "test_target_contract"},
      {"TimeoutsEnabled", [](D& d) { target(d)["TestTimeoutsEnabled"] = true; }, "test_target_contract"},
      {"CommandArgumentGiven", [](D& d) { target(d)["CommandLineArguments"] = PlistArray{"-v"}; },
       "test_target_contract"},
      {"SecondCrashProcess",
       [](D& d) { array(target(d), "ProcessNamesForCrashReportCollection").push_back("OrvaneUITests"); },
       "test_target_contract"},
      {"UiEnvironmentExtraVariable", [](D& d) { dict(target(d), "UITargetAppEnvironmentVariables")["EXTRA"] = "1"; },
       "test_target_contract"},
      {"TestingEnvironmentMissingVariable",
       [](D& d) { dict(target(d), "TestingEnvironmentVariables").erase("XCODE_SCHEME_NAME"); }, "test_target_contract"},
      {"HostEnvironmentOneCharacter", [](D& d) { dict(target(d), "EnvironmentVariables")["TERM"] = "dumB"; },
       "test_target_contract"},
      {"HostInsertLibrariesChanged",
       [](D& d) { dict(target(d), "EnvironmentVariables")["DYLD_INSERT_LIBRARIES"] = "/tmp/libRPAC.dylib"; },
       "test_target_contract"},
      {"TargetAndCoverageBothWrong",
       [](D& d) {
         // With both target and coverage off the contract the target's code wins, so the target is
         // compared first.
         target(d)["TestHostPath"] = "__TESTROOT__/Debug/Other.app";
         coverage(d)["Name"] = "Other.xctest";
       },
       "test_target_contract"},
      {"NoCoverage", [](D& d) { array(d, "CodeCoverageBuildableInfos").clear(); }, "coverage_count"},
      {"TwoCoverageEntries",
       [](D& d) { array(d, "CodeCoverageBuildableInfos").push_back(array(d, "CodeCoverageBuildableInfos").front()); },
       "coverage_count"},
      {"CoverageIsAString", [](D& d) { array(d, "CodeCoverageBuildableInfos").front() = "x"; }, "coverage"},
      {"CoverageMissingArchitectures", [](D& d) { coverage(d).erase("Architectures"); }, "coverage_fields"},
      {"CoverageProductsAsString", [](D& d) { coverage(d)["ProductPaths"] = "x"; }, "coverage_products"},
      {"CoverageOtherName", [](D& d) { coverage(d)["Name"] = "OrvaneUITests"; }, "coverage_contract"},
      {"CoverageStatic", [](D& d) { coverage(d)["IsStatic"] = true; }, "coverage_contract"},
      {"CoverageIdentifierOtherSuffix",
       [](D& d) { coverage(d)["BuildableIdentifier"] = "715000000000000000000008:secondary"; }, "coverage_contract"},
      {"ArchitecturesHoldANumber", [](D& d) { coverage(d)["Architectures"] = PlistArray{64}; },
       "coverage_architectures"},
      {"SecondArchitecture", [](D& d) { array(coverage(d), "Architectures").push_back("x86_64"); },
       "coverage_contract"},
      {"ToolchainsAsDictionary", [](D& d) { coverage(d)["Toolchains"] = D{}; }, "coverage_toolchains"},
      {"OtherToolchain", [](D& d) { coverage(d)["Toolchains"] = PlistArray{"com.apple.dt.toolchain.Swift"}; },
       "coverage_contract"},
      {"SourceFilesHoldAData", [](D& d) { coverage(d)["SourceFiles"] = PlistArray{PlistData{1}}; }, "coverage_sources"},
      {"SourceFileListed", [](D& d) { coverage(d)["SourceFiles"] = PlistArray{"main.swift"}; }, "coverage_contract"},
      {"CommonPrefixGiven", [](D& d) { coverage(d)["SourceFilesCommonPathPrefix"] = "/"; }, "coverage_contract"},
  };
  return table;
}

// Each change starts from a fresh accepted document; one code for both formats shows the checks
// see parsed values, not the encoding.
TEST(MacUiQaXctestrunContract, FirstFailingStepGivesItsCode) {
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.name);
    PlistDictionary document = acceptedDocument();
    change.apply(document);
    EXPECT_EQ(outcome(writePropertyList(PlistValue(document), PlistFormat::xml)), change.code);
    EXPECT_EQ(outcome(writePropertyList(PlistValue(document), PlistFormat::binary)), change.code);
  }
}

TEST(MacUiQaXctestrunContract, RootOfAnotherKindIsNoDocument) {
  // A valid property list whose root is an array or a string is read fine and then refused by the
  // contract as document, not by the reader.
  for (const PlistValue& root : {PlistValue(PlistArray{PlistValue(acceptedDocument())}), PlistValue("text")}) {
    EXPECT_EQ(outcome(writePropertyList(root, PlistFormat::xml)), "document");
    EXPECT_EQ(outcome(writePropertyList(root, PlistFormat::binary)), "document");
  }
}

TEST(MacUiQaXctestrunContract, BytesThatAreNoDocumentGiveTheReadersError) {
  // Empty input, non-plist text, the binary magic alone and XML cut in half all fail inside the
  // reader.
  EXPECT_EQ(outcome(""), "reader");
  EXPECT_EQ(outcome("garbage"), "reader");
  EXPECT_EQ(outcome("bplist00"), "reader");
  const std::string xml = writePropertyList(PlistValue(acceptedDocument()), PlistFormat::xml);
  EXPECT_EQ(outcome(xml.substr(0, xml.size() / 2)), "reader");
  // The size limit holds before the bytes are parsed: a valid document one byte over it is refused.
  EXPECT_EQ(outcome(paddedTo(Contract::maximumDocumentSize)), "accepted");
  EXPECT_EQ(outcome(paddedTo(Contract::maximumDocumentSize + 1)), "reader");
}

// Arrays nested as deep as fits under the size limit, written by hand since no writer nests so deep.
std::string deepestXml() {
  // The head has no DOCTYPE, keeping it short so more levels fit.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
  const std::string tail = "</plist>";
  // Each level costs 15 bytes, seven for <array> and eight for </array>, so the count is the space
  // left after head and tail divided by 15, leaving the result less than 15 bytes short of the
  // limit.
  const size_t levels = (Contract::maximumDocumentSize - head.size() - tail.size()) / 15;
  std::string out = head;
  for (size_t i = 0; i < levels; ++i) out += "<array>";
  for (size_t i = 0; i < levels; ++i) out += "</array>";
  return out + tail;
}

// A binary property list of one array per level, each holding the next (two-byte references and
// offsets), as many levels as fit under the size limit.
std::string deepestBinary() {
  // Each level but the last takes a three-byte object (one byte and a two-byte reference) plus a
  // two-byte offset, five in all; with the 8-byte header, the 32-byte trailer and the last level's
  // single byte, the total is 5 × levels + 38, within the limit.
  const size_t levels = (Contract::maximumDocumentSize - 8 - 32) / 5;
  std::string out = "bplist00";
  for (size_t i = 0; i < levels; ++i) {
    if (i + 1 < levels) {
      out += static_cast<char>(0xA1);
      // The reference to level i is the index i + 1, most significant byte first.
      out += static_cast<char>((i + 1) >> 8);
      out += static_cast<char>((i + 1) & 0xFF);
    } else {
      out += static_cast<char>(0xA0);
    }
  }
  const size_t table = out.size();
  for (size_t i = 0; i < levels; ++i) {
    // Object i starts after the 8-byte header and the i three-byte objects before it.
    const size_t offset = 8 + 3 * i;
    out += static_cast<char>(offset >> 8);
    out += static_cast<char>(offset & 0xFF);
  }
  // Bytes 6 and 7 give the two-byte offset and reference widths, bytes 8-15 the object count and
  // bytes 24-31 the offset table's start; bytes 16-23 stay zero, making object 0, the outermost
  // array, the root.
  std::string trailer(32, '\0');
  trailer[6] = 2;
  trailer[7] = 2;
  for (size_t i = 0; i < 8; ++i) {
    // Byte i of a value, counting from the least significant, goes to position 7 - i of its field,
    // so each field is written most significant first.
    trailer[8 + 7 - i] = static_cast<char>((levels >> (8 * i)) & 0xFF);
    trailer[24 + 7 - i] = static_cast<char>((table >> (8 * i)) & 0xFF);
  }
  return out + trailer;
}

TEST(MacUiQaXctestrunContract, DeepestNestingUnderTheLimitIsRefusedWithoutExhaustingTheStack) {
  for (const std::string& bytes : {deepestXml(), deepestBinary()}) {
    // The two assertions place each input within 64 bytes under the limit, so it is as deep as an
    // accepted size allows, and the reader must still refuse it with its own error on a 1 MB
    // stack.
    ASSERT_LE(bytes.size(), Contract::maximumDocumentSize);
    ASSERT_GT(bytes.size(), Contract::maximumDocumentSize - 64);
    std::string result;
    // The worker thread writes result, and the join inside onSmallStack orders that write before
    // the check below.
    onSmallStack([&] { result = outcome(bytes); });
    EXPECT_EQ(result, "reader");
  }
}

TEST(MacUiQaXctestrunSemantics, JsonFormRequiresEveryMemberAndRoundTrips) {
  const MacUiQaXctestrunSemantics semantics =
      Contract::inspect(writePropertyList(PlistValue(acceptedDocument()), PlistFormat::binary)).semantics;
  const JSON json = test::encodedJSON(semantics);
  // The encoded form has 27 members, and removing any one must make decoding fail.
  ASSERT_EQ(json.size(), 27u);
  test::expectEveryMemberRequired<MacUiQaXctestrunSemantics>(json);
  test::expectRoundTrip(semantics);
  // A number in a string map and a non-integer format version both fail to decode, so decoding
  // checks kinds as well as presence.
  EXPECT_THROW(decodeRecord<MacUiQaXctestrunSemantics>(test::replacing(json, "hostEnvironment", JSON{{"TERM", 1}})),
               JSONDecodingError);
  EXPECT_THROW(decodeRecord<MacUiQaXctestrunSemantics>(test::replacing(json, "formatVersion", 2.5)), JSONDecodingError);
}

TEST(MacUiQaXctestrunSemantics, EqualityComparesListsInOrderAndMapsAsEntrySets) {
  const MacUiQaXctestrunSemantics semantics =
      Contract::inspect(writePropertyList(PlistValue(acceptedDocument()), PlistFormat::xml)).semantics;

  MacUiQaXctestrunSemantics swapped = semantics;
  // Lists compare element by element in order, so swapping two paths breaks equality.
  std::swap(swapped.dependentProductPaths[0], swapped.dependentProductPaths[1]);
  EXPECT_FALSE(swapped == semantics);

  MacUiQaXctestrunSemantics otherValue = semantics;
  // Changing one map's entry set breaks equality, whether the entry is new or a value changed.
  otherValue.testingEnvironment["TERM"] = "dumb";
  EXPECT_FALSE(otherValue == semantics);

  // The same entries spelt decomposed on one side are the same map.
  MacUiQaXctestrunSemantics precomposed = semantics;
  precomposed.uiTargetEnvironment["CAF\xC3\x89"] = "\xC3\xA9";
  MacUiQaXctestrunSemantics decomposed = semantics;
  decomposed.uiTargetEnvironment["CAFE\xCC\x81"] = "e\xCC\x81";
  EXPECT_TRUE(precomposed == decomposed);

  // Inspection equality also compares the stored digest text, so the same semantics with another
  // digest are unequal.
  MacUiQaXctestrunInspection a{semantics, goldenSemanticSha256};
  MacUiQaXctestrunInspection b{semantics, std::string(64, '0')};
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace orv::uiqa
