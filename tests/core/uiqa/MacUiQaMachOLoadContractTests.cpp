/*
 * Checks MacUiQaMachOLoadContract::reasons on a bundle layout where a test bundle sits inside a
 * UI-test runner beside the app. reasons takes a candidate root, a binary, its dependency names
 * and run paths, and a predicate that answers whether a file exists. It returns the ordered list
 * of reason codes, which is empty when the binary is accepted. The parameterized cases compare
 * that whole list, and a recording predicate checks that every existence question stays inside the
 * root. Two further tests fix the order of @rpath lookups for the test bundle, and the number of
 * questions that @loader_path and @executable_path names cost.
 */
#include "core/uiqa/contracts/MacUiQaMachOLoadContract.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace orv::uiqa {
namespace {

// The test bundle lives in the runner's PlugIns folder, so its Contents path is built from the
// runner's and not from the root.
const std::string root = "/Library/Application Support/OrvaneQA/v1/active";
const std::string appExecutable = root + "/Orvane Dev.app/Contents/MacOS/Orvane";
const std::string appFrameworks = root + "/Orvane Dev.app/Contents/Frameworks";
const std::string runnerContents = root + "/TestProducts/Debug/OrvaneUITests-Runner.app/Contents";
const std::string runnerExecutable = runnerContents + "/MacOS/OrvaneUITests-Runner";
const std::string runnerFrameworks = runnerContents + "/Frameworks";
const std::string testBundleContents = runnerContents + "/PlugIns/OrvaneUITests.xctest/Contents";
const std::string testExecutable = testBundleContents + "/MacOS/OrvaneUITests";
const std::string testBundleFrameworks = testBundleContents + "/Frameworks";

// AppExecutableSound passes these same three names in another order and gets no code, so order
// does not matter. RunPathListedTwice shows that a repeated entry does matter.
const TextList appRpaths{"@loader_path", "/usr/lib/swift", "@executable_path/../Frameworks"};
const TextList runnerRpaths{"/System/Developer/Library/Frameworks", "/System/Developer/usr/lib",
                            "@executable_path/../Frameworks"};
const TextList testRpaths{"/usr/lib/swift", "@loader_path/../Frameworks"};

// kit is a path below a Frameworks folder, reached through @rpath. coreDevice is absolute and lies
// outside the root, /usr/lib and /System/Library. XCUIAutomationMayLoadCoreDevice and
// XCTestMayNotLoadCoreDevice show that only some runner frameworks may name it.
const std::string kit = "OrvaneKit.framework/Versions/A/OrvaneKit";
const std::string coreDevice = "/Library/Developer/PrivateFrameworks/CoreDevice.framework/Versions/A/CoreDevice";

// Answers from a fixed set of existing paths and keeps every question, in order.
struct RecordingFileExists {
  std::set<std::string> existing;
  std::vector<std::string> asked;

  // The lambda captures this, so the struct must outlive every call of the returned predicate. A
  // path missing from existing answers false, which makes that lookup a miss.
  MacUiQaMachOLoadContract::FileExists predicate() {
    return [this](const std::string& path) {
      asked.push_back(path);
      return existing.contains(path);
    };
  }
};

// existing holds every path the predicate answers true for. expected is the complete ordered code
// list, and an empty list means the file is accepted.
struct LoadCase {
  const char* name;
  std::string candidateRoot;
  std::string file;
  TextList dependencies;
  TextList rpaths;
  std::set<std::string> existing;
  ReasonList expected;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// Full cases come first, then one row per single dependency. Each single row runs as the app
// executable with the app's run paths, so only the dependency's own code can appear.
std::vector<LoadCase> loadCases() {
  const TextList twiceListed{"@loader_path", "/usr/lib/swift", "@executable_path/../Frameworks",
                             "@executable_path/../Frameworks"};
  // Has the same length as root, so substr(root.size()) in the cases below cuts its paths at the
  // same place.
  const std::string escapingRoot = "/Library/Application Support/OrvaneQA/v1/passiv";
  // The name holds an embedded NUL. Read up to the NUL it looks like an accepted /usr/lib name,
  // but the whole string climbs out. The case expects macho_dependency_invalid.
  const std::string nulName = std::string("/usr/lib/libSystem.B.dylib") + '\0' + "/../../opt/x";
  // AppExecutableInputsNotInStandardForm shows that the root and the file are standardized before
  // use. FileInParentOfRoot gets only the outside and role codes, so no dependency or run-path
  // code follows an invalid role. TwoUnresolvedGiveOneCode shows each code appears once however
  // many names trigger it. CodesInCheckOrder fixes the order: run-path set, dependency token,
  // external dependency, invalid dependency, run-path allowlist, external run path, run-path
  // token.
  std::vector<LoadCase> cases{
      {"AppExecutableSound",
       root,
       appExecutable,
       {"/usr/lib/libSystem.B.dylib", "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit", "@rpath/" + kit},
       {"/usr/lib/swift", "@executable_path/../Frameworks", "@loader_path"},
       {appFrameworks + "/" + kit},
       {}},
      {"AppExecutableInputsNotInStandardForm",
       root + "/",
       root + "//Orvane Dev.app/./Contents/MacOS/Orvane",
       {"@rpath/" + kit},
       appRpaths,
       {appFrameworks + "/" + kit},
       {}},
      {"RunPathListedTwice", root, appExecutable, {}, twiceListed, {}, {"macho_rpath_set_invalid"}},
      {"ResourceDylibWithRunPath",
       root,
       root + "/Orvane Dev.app/Contents/Resources/libhelper.dylib",
       {},
       {"@loader_path"},
       {},
       {"macho_rpath_set_invalid", "macho_rpath_not_allowlisted"}},
      {"ResourceDylibWithoutRunPath",
       root,
       root + "/Orvane Dev.app/Contents/Resources/libhelper.dylib",
       {"/usr/lib/libSystem.B.dylib"},
       {},
       {},
       {}},
      {"FileInParentOfRoot",
       root,
       "/Library/Application Support/OrvaneQA/v1/Orvane",
       {"bad"},
       {"bad"},
       {},
       {"macho_path_outside_candidate", "macho_binary_role_invalid"}},
      {"RootItself", root, root, {}, {}, {}, {"macho_binary_role_invalid"}},
      {"UnknownRunnerFramework",
       root,
       runnerFrameworks + "/Other.framework/Versions/A/Other",
       {},
       {},
       {},
       {"macho_binary_role_invalid"}},
      {"RunnerNeedsNoFileForXCTest",
       root,
       runnerExecutable,
       {"@rpath/XCTest.framework/Versions/A/XCTest"},
       runnerRpaths,
       {},
       {}},
      {"AppNeedsItsOwnXCTest",
       root,
       appExecutable,
       {"@rpath/XCTest.framework/Versions/A/XCTest"},
       appRpaths,
       {},
       {"macho_dependency_unresolved"}},
      {"AppFindsItsOwnXCTest",
       root,
       appExecutable,
       {"@rpath/XCTest.framework/Versions/A/XCTest"},
       appRpaths,
       {appFrameworks + "/XCTest.framework/Versions/A/XCTest"},
       {}},
      {"XCUIAutomationMayLoadCoreDevice",
       root,
       runnerFrameworks + "/XCUIAutomation.framework/Versions/A/XCUIAutomation",
       {coreDevice, "@rpath/DTXConnectionServices.framework/Versions/A/DTXConnectionServices"},
       {"/usr/lib/swift", "@loader_path/../../../../PrivateFrameworks/",
        "@loader_path/../../../../../../../../../SharedFrameworks/", "@loader_path/../../../",
        "/System/Library/PrivateFrameworks"},
       {},
       {}},
      {"XCTestMayNotLoadCoreDevice",
       root,
       runnerFrameworks + "/XCTest.framework/Versions/A/XCTest",
       {coreDevice},
       {"@loader_path/../../../", "@loader_path/../../../../PrivateFrameworks/",
        "@loader_path/../../../../../../../../../SharedFrameworks/"},
       {},
       {"macho_external_dependency_forbidden"}},
      {"SwiftSupportLoadsTestingFoundation",
       root,
       runnerFrameworks + "/libXCTestSwiftSupport.dylib",
       {"@rpath/_Testing_Foundation.framework/Versions/A/_Testing_Foundation", coreDevice},
       {"/usr/lib/swift"},
       {},
       {}},
      {"XCUnitWithRpathToken", root, runnerFrameworks + "/XCUnit.framework/Versions/A/XCUnit", {}, {"@rpath"}, {}, {}},
      {"TwoUnresolvedGiveOneCode",
       root,
       appExecutable,
       {"@rpath/A.framework/A", "@rpath/B.framework/B"},
       appRpaths,
       {},
       {"macho_dependency_unresolved"}},
      {"ExtraAbsoluteRunPath",
       root,
       appExecutable,
       {},
       {"@loader_path", "/usr/lib/swift", "@executable_path/../Frameworks", "/opt/lib"},
       {},
       {"macho_rpath_set_invalid", "macho_rpath_not_allowlisted", "macho_external_rpath_forbidden"}},
      {"ExtraRunPathOfUnknownToken",
       root,
       appExecutable,
       {},
       {"@loader_path", "/usr/lib/swift", "@executable_path/../Frameworks", "@bundle_path/lib"},
       {},
       {"macho_rpath_set_invalid", "macho_rpath_not_allowlisted", "macho_rpath_token_invalid"}},
      {"LoaderPathFound",
       root,
       appExecutable,
       {"@loader_path/libhelper.dylib"},
       appRpaths,
       {root + "/Orvane Dev.app/Contents/MacOS/libhelper.dylib"},
       {}},
      {"LoaderPathMissing",
       root,
       appExecutable,
       {"@loader_path/libhelper.dylib"},
       appRpaths,
       {},
       {"macho_dependency_unresolved"}},
      // The test bundle runs in the runner's process: its executable path is the runner's.
      {"ExecutablePathOfTestBundleIsRunners",
       root,
       testExecutable,
       {"@executable_path/libhelper.dylib"},
       testRpaths,
       {runnerContents + "/MacOS/libhelper.dylib"},
       {}},
      // The root's length alone places this file in the app's role; what it loads beside itself lies
      // outside the root and is refused without a question.
      {"LoaderPathOfFileOutsideRootEscapes",
       root,
       escapingRoot + "/Orvane Dev.app/Contents/MacOS/Orvane",
       {"@loader_path/libhelper.dylib"},
       appRpaths,
       {escapingRoot + "/Orvane Dev.app/Contents/MacOS/libhelper.dylib"},
       {"macho_path_outside_candidate", "macho_dependency_escapes_candidate"}},
      // The same for a test bundle outside the root: only the runner's folder inside the root is searched.
      {"RpathOfFileOutsideRootSearchedOnlyInside",
       root,
       escapingRoot + testExecutable.substr(root.size()),
       {"@rpath/" + kit},
       testRpaths,
       {escapingRoot + testBundleContents.substr(root.size()) + "/Frameworks/" + kit},
       {"macho_path_outside_candidate", "macho_dependency_unresolved"}},
      {"BundleDirectlyUnderRoot",
       "/",
       "/Orvane Dev.app/Contents/MacOS/Orvane",
       {"@rpath/" + kit},
       appRpaths,
       {"/Orvane Dev.app/Contents/Frameworks/" + kit},
       {}},
      {"EmptyDependency", root, appExecutable, {""}, appRpaths, {}, {"macho_dependency_invalid"}},
      {"DependencyWithNul", root, appExecutable, {nulName}, appRpaths, {}, {"macho_dependency_invalid"}},
      {"CodesInCheckOrder",
       root,
       appExecutable,
       {"libfoo.dylib", "/usr/local/lib/libfoo.dylib", ""},
       {"/opt/lib", "@bundle_path"},
       {},
       {"macho_rpath_set_invalid", "macho_dependency_token_invalid", "macho_external_dependency_forbidden",
        "macho_dependency_invalid", "macho_rpath_not_allowlisted", "macho_external_rpath_forbidden",
        "macho_rpath_token_invalid"}},
  };
  struct Single {
    const char* name;
    std::string dependency;
    std::string code;
  };
  // After @rpath/ the suffix must be a plain relative path with no empty, '.' or '..' segments.
  // Under /usr/lib a doubled slash or a climb makes the name forbidden rather than standardizing
  // it into an allowed name. The last two rows show the allowed prefixes pass on their own.
  const std::vector<Single> singles{
      {"RpathWithNothingAfter", "@rpath/", "macho_dependency_token_invalid"},
      {"RpathClimbing", "@rpath/../Frameworks/" + kit, "macho_dependency_token_invalid"},
      {"RpathWithDotSegment", "@rpath/./" + kit, "macho_dependency_token_invalid"},
      {"RpathWithDoubledSlash", "@rpath/OrvaneKit.framework//OrvaneKit", "macho_dependency_token_invalid"},
      {"RpathWithTrailingSlash", "@rpath/OrvaneKit.framework/", "macho_dependency_token_invalid"},
      {"RpathAbsoluteSuffix", "@rpath//usr/lib/libz.dylib", "macho_dependency_token_invalid"},
      {"ExecutablePathClimbing", "@executable_path/../Frameworks/" + kit, "macho_dependency_token_invalid"},
      {"BareFileName", "libfoo.dylib", "macho_dependency_token_invalid"},
      {"BareLoaderPathToken", "@loader_path", "macho_dependency_token_invalid"},
      {"UnderUsrLocal", "/usr/local/lib/libfoo.dylib", "macho_external_dependency_forbidden"},
      {"SystemLibraryLookalike", "/System/LibraryX/Foo.framework/Foo", "macho_external_dependency_forbidden"},
      {"UsrLibClimbing", "/usr/lib/../local/lib/libfoo.dylib", "macho_external_dependency_forbidden"},
      {"UsrLibDoubledSlash", "/usr/lib//libz.dylib", "macho_external_dependency_forbidden"},
      {"UsrLibItself", "/usr/lib", ""},
      {"SystemLibraryItself", "/System/Library", ""},
  };
  for (const Single& single : singles) {
    // The ternary gives an accepted name an empty list, rather than a list holding one empty code.
    cases.push_back({single.name,
                     root,
                     appExecutable,
                     {single.dependency},
                     appRpaths,
                     {},
                     single.code.empty() ? ReasonList{} : ReasonList{single.code}});
  }
  return cases;
}

class MachOLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(MachOLoadTest, GivesItsWholeList) {
  const LoadCase& c = GetParam();
  // asked starts empty, so each run records only its own questions.
  RecordingFileExists fileExists{c.existing, {}};
  EXPECT_EQ(
      MacUiQaMachOLoadContract::reasons(c.candidateRoot, c.file, c.dependencies, c.rpaths, fileExists.predicate()),
      c.expected);
  // Never a question about a path outside the candidate.
  const std::string inside = c.candidateRoot == "/" ? "/" : root + "/";
  for (const std::string& path : fileExists.asked) EXPECT_TRUE(path.starts_with(inside)) << path;
}

// Test names come from each case's name, so every name must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Files, MachOLoadTest, testing::ValuesIn(loadCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The test bundle's run paths are /usr/lib/swift and @loader_path/../Frameworks, yet the runner's
// Frameworks folder is searched first. The asked lists show the search stops at the first existing
// file and never asks about /usr/lib/swift.
TEST(MacUiQaMachOLoadContractTest, TestBundleLooksInTheRunnersFrameworksFirstAndStopsAtTheFirstHit) {
  const std::string helper = "OrvaneHelpers.framework/Versions/A/OrvaneHelpers";
  const std::string inRunner = runnerFrameworks + "/" + helper;
  const std::string inTestBundle = testBundleFrameworks + "/" + helper;
  struct Lookup {
    const char* name;
    std::set<std::string> existing;
    std::vector<std::string> asked;
    ReasonList expected;
  };
  const std::vector<Lookup> lookups{
      {"InRunner", {inRunner, inTestBundle}, {inRunner}, {}},
      {"InTestBundle", {inTestBundle}, {inRunner, inTestBundle}, {}},
      {"Nowhere", {}, {inRunner, inTestBundle}, {"macho_dependency_unresolved"}},
  };
  for (const Lookup& lookup : lookups) {
    // Labels any failure with the row's name.
    SCOPED_TRACE(lookup.name);
    RecordingFileExists fileExists{lookup.existing, {}};
    EXPECT_EQ(MacUiQaMachOLoadContract::reasons(root, testExecutable, {"@rpath/" + helper}, testRpaths,
                                                fileExists.predicate()),
              lookup.expected);
    // An exact comparison fixes both the order and the number of questions.
    EXPECT_EQ(fileExists.asked, lookup.asked);
  }
}

// The /usr/lib name and XCTest through @rpath raise no question. The @loader_path name is looked
// for beside the test executable, and the @executable_path name beside the runner's executable.
// With neither file existing, the two misses still give a single code.
TEST(MacUiQaMachOLoadContractTest, AsksOnceForEachLoaderAndExecutablePathAndNeverForAcceptedNames) {
  RecordingFileExists fileExists{{}, {}};
  const TextList dependencies{"/usr/lib/libSystem.B.dylib", "@rpath/XCTest.framework/Versions/A/XCTest",
                              "@loader_path/libhelper.dylib", "@executable_path/libother.dylib"};
  EXPECT_EQ(MacUiQaMachOLoadContract::reasons(root, testExecutable, dependencies, testRpaths, fileExists.predicate()),
            ReasonList{"macho_dependency_unresolved"});
  EXPECT_EQ(fileExists.asked, (std::vector<std::string>{testBundleContents + "/MacOS/libhelper.dylib",
                                                        runnerContents + "/MacOS/libother.dylib"}));
}

}  // namespace
}  // namespace orv::uiqa
