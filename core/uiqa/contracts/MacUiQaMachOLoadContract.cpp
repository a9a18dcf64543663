#include "core/uiqa/contracts/MacUiQaMachOLoadContract.h"

#include "core/uiqa/contracts/MacUiQaLexicalPath.h"
#include "support/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orv::uiqa::MacUiQaMachOLoadContract {

namespace {

namespace path = MacUiQaLexicalPath;

using Names = std::vector<std::string_view>;

// A developer framework inside the runner bundle: the run paths it must carry, the "@rpath/" names it
// may load from the toolchain without a file in the sealed tree, and the absolute names it may load
// besides the system's.
struct FrameworkProfile {
  Names expectedRpaths;
  Names toolchainDependencies;
  Names absoluteDependencies;
};

constexpr std::string_view runnerFrameworksPrefix = "TestProducts/Debug/OrvaneUITests-Runner.app/Contents/Frameworks/";
constexpr std::string_view coreDevice =
    "/Library/Developer/PrivateFrameworks/CoreDevice.framework/Versions/A/CoreDevice";
constexpr std::string_view dtxConnectionServices =
    "@rpath/DTXConnectionServices.framework/Versions/A/DTXConnectionServices";
constexpr std::string_view testingInterop = "@rpath/lib_TestingInterop.dylib";
constexpr std::string_view xcTest = "@rpath/XCTest.framework/Versions/A/XCTest";

// The frameworks the developer tools of this toolchain release place in the runner, by the path of
// each framework's executable below the candidate root.
const std::map<std::string, FrameworkProfile, std::less<>>& xcode265FrameworkProfiles() {
  static const std::map<std::string, FrameworkProfile, std::less<>> profiles = [] {
    const std::vector<std::pair<std::string_view, FrameworkProfile>> rows{
        {"Testing.framework/Versions/A/Testing",
         {{"/usr/lib/swift", "@loader_path/../../../../../usr/lib/", "@loader_path/../../../"}, {testingInterop}, {}}},
        {"XCUnit.framework/Versions/A/XCUnit", {{"@rpath"}, {}, {}}},
        {"XCTAutomationSupport.framework/Versions/A/XCTAutomationSupport",
         {{"/usr/lib/swift", "@loader_path/../../../", "@loader_path/../../../../../../../../../SharedFrameworks/",
           "/System/Library/PrivateFrameworks"},
          {dtxConnectionServices},
          {}}},
        {"XCUIAutomation.framework/Versions/A/XCUIAutomation",
         {{"/usr/lib/swift", "@loader_path/../../../../PrivateFrameworks/",
           "@loader_path/../../../../../../../../../SharedFrameworks/", "@loader_path/../../../",
           "/System/Library/PrivateFrameworks"},
          {dtxConnectionServices},
          {coreDevice}}},
        {"XCTestSupport.framework/Versions/A/XCTestSupport", {{"/usr/lib/swift"}, {}, {}}},
        {"XCTest.framework/Versions/A/XCTest",
         {{"@loader_path/../../../", "@loader_path/../../../../PrivateFrameworks/",
           "@loader_path/../../../../../../../../../SharedFrameworks/"},
          {},
          {}}},
        {"XCTestCore.framework/Versions/A/XCTestCore",
         {{"/usr/lib/swift", "@loader_path/../../../", "@loader_path/../../../../../usr/lib/",
           "@loader_path/../../../../../../../../../SharedFrameworks/", "/System/Library/PrivateFrameworks"},
          {"@rpath/CoreSymbolicationDT.framework/Versions/A/CoreSymbolicationDT",
           "@rpath/ResultDataPublisher.framework/Versions/A/ResultDataPublisher", dtxConnectionServices, testingInterop,
           "@rpath/DVTInstrumentsFoundation.framework/Versions/A/DVTInstrumentsFoundation",
           "@rpath/SymbolicationDT.framework/Versions/A/SymbolicationDT"},
          {}}},
        {"libXCTestSwiftSupport.dylib",
         {{"/usr/lib/swift"}, {"@rpath/_Testing_Foundation.framework/Versions/A/_Testing_Foundation"}, {coreDevice}}},
    };
    std::map<std::string, FrameworkProfile, std::less<>> out;
    for (const auto& [name, profile] : rows)
      out.emplace(std::string(runnerFrameworksPrefix) + std::string(name), profile);
    return out;
  }();
  return profiles;
}

enum class Host { app, runner };
enum class Match { exactly, below };
enum class Frameworks { app, runner, runnerThenOwn };

// A place in the sealed tree and what a Mach-O file there may load; the first matching row decides.
struct RoleRow {
  Match match;
  std::string_view relative;
  Host host;
  Names expectedRpaths;
  Frameworks frameworks;
  Names toolchainDependencies;
};

constexpr std::string_view appExecutableRelative = "Orvane Dev.app/Contents/MacOS/Orvane";
constexpr std::string_view runnerExecutableRelative =
    "TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/OrvaneUITests-Runner";

const std::vector<RoleRow>& bundleRoles() {
  static const std::vector<RoleRow> rows{
      {Match::exactly,
       appExecutableRelative,
       Host::app,
       {"/usr/lib/swift", "@executable_path/../Frameworks", "@loader_path"},
       Frameworks::app,
       {}},
      // Any other file of the application bundle carries no run path at all.
      {Match::below, "Orvane Dev.app/", Host::app, {}, Frameworks::app, {}},
      {Match::exactly,
       runnerExecutableRelative,
       Host::runner,
       {"/System/Developer/Library/Frameworks", "/System/Developer/usr/lib", "@executable_path/../Frameworks"},
       Frameworks::runner,
       {xcTest}},
      {Match::exactly,
       "TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/"
       "OrvaneUITests",
       Host::runner,
       {"/usr/lib/swift", "@loader_path/../Frameworks"},
       Frameworks::runnerThenOwn,
       {xcTest, "@rpath/libXCTestSwiftSupport.dylib"}},
  };
  return rows;
}

// What the contract knows about one file, with the root's paths filled in.
struct Role {
  std::string hostExecutablePath;
  Names expectedRpaths;
  std::vector<std::string> frameworkDirectories;
  Names toolchainDependencies;
  Names absoluteDependencies;
};

// The role of a file by its place below the root; both paths in standard form. The place is what
// follows the root's length in bytes and one separator ("/" holds its own), whether or not the file
// lies inside: containment is reported on its own, and no lookup leaves the root.
std::optional<Role> role(const std::string& root, const std::string& file) {
  const std::size_t skipped = root == "/" ? 1 : root.size() + 1;
  const std::string_view relative = file.size() > skipped ? std::string_view(file).substr(skipped) : std::string_view();

  const std::string appExecutable = path::joined(root, appExecutableRelative);
  const std::string runnerExecutable = path::joined(root, runnerExecutableRelative);
  const auto frameworksBeside = [](const std::string& executable) {
    return path::standardized(path::joined(path::parent(executable), "../Frameworks"));
  };

  for (const RoleRow& row : bundleRoles()) {
    const bool matches = row.match == Match::exactly ? relative == row.relative : relative.starts_with(row.relative);
    if (!matches) continue;
    Role found{row.host == Host::app ? appExecutable : runnerExecutable,
               row.expectedRpaths,
               {},
               row.toolchainDependencies,
               {}};
    if (row.frameworks == Frameworks::app) {
      found.frameworkDirectories = {frameworksBeside(appExecutable)};
    } else {
      found.frameworkDirectories = {frameworksBeside(runnerExecutable)};
      // The test bundle's own "Contents/Frameworks", searched after the runner's.
      if (row.frameworks == Frameworks::runnerThenOwn) found.frameworkDirectories.push_back(frameworksBeside(file));
    }
    return found;
  }
  const auto profile = xcode265FrameworkProfiles().find(relative);
  if (profile == xcode265FrameworkProfiles().end()) return std::nullopt;
  return Role{runnerExecutable,
              profile->second.expectedRpaths,
              {frameworksBeside(runnerExecutable)},
              profile->second.toolchainDependencies,
              profile->second.absoluteDependencies};
}

bool contains(const Names& names, std::string_view text) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return canonicallyEqual(name, text); });
}

// Exactly the expected entries, each once, in any order.
bool rpathSetValid(const TextList& rpaths, const Names& expected) {
  std::vector<std::string> given;
  for (const std::string& rpath : rpaths) given.push_back(canonicalForm(rpath));
  std::sort(given.begin(), given.end());
  if (std::adjacent_find(given.begin(), given.end()) != given.end()) return false;
  std::vector<std::string> wanted(expected.begin(), expected.end());
  std::sort(wanted.begin(), wanted.end());
  return given == wanted;
}

struct Token {
  std::string_view kind;
  std::string_view suffix;
};

// "@rpath/", "@loader_path/" or "@executable_path/" and what follows; the bare tokens are not names.
std::optional<Token> tokenized(std::string_view name) {
  for (const std::string_view kind : {"rpath", "loader_path", "executable_path"}) {
    const std::string prefix = "@" + std::string(kind) + "/";
    if (name.starts_with(prefix)) return Token{kind, name.substr(prefix.size())};
  }
  return std::nullopt;
}

// A suffix may only name a path below its base: not absolute, no empty, "." or ".." segment.
bool unsafeSuffix(std::string_view suffix) {
  if (suffix.starts_with('/')) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = suffix.find('/', start);
    const std::string_view piece = suffix.substr(start, end == std::string_view::npos ? end : end - start);
    if (piece.empty() || piece == "." || piece == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool isSystemLibrary(std::string_view name) {
  return name == "/usr/lib" || name.starts_with("/usr/lib/") || name == "/System/Library" ||
         name.starts_with("/System/Library/");
}

// The one code a dependency earns, or nothing when it is accepted.
std::optional<std::string_view> dependencyReason(const std::string& dependency, const std::string& root,
                                                 const std::string& file, const Role& fileRole,
                                                 const FileExists& fileExists) {
  // A NUL ends a C string early, so c_str()-based tests would miss it.
  if (dependency.empty() || dependency.find('\0') != std::string::npos) return "macho_dependency_invalid";
  if (dependency.starts_with('/')) {
    if (path::standardized(dependency) != dependency) return "macho_external_dependency_forbidden";
    if (isSystemLibrary(dependency) || contains(fileRole.absoluteDependencies, dependency)) return std::nullopt;
    return "macho_external_dependency_forbidden";
  }
  const std::optional<Token> token = tokenized(dependency);
  if (!token || unsafeSuffix(token->suffix)) return "macho_dependency_token_invalid";
  if (token->kind == "rpath") {
    // Looked up only in the role's own framework directories, never along the file's run paths.
    if (contains(fileRole.toolchainDependencies, dependency)) return std::nullopt;
    for (const std::string& directory : fileRole.frameworkDirectories) {
      const std::string candidate = path::standardized(path::joined(directory, token->suffix));
      if (path::isWithin(candidate, root) && fileExists(candidate)) return std::nullopt;
    }
    return "macho_dependency_unresolved";
  }
  const std::string& base = token->kind == "loader_path" ? file : fileRole.hostExecutablePath;
  const std::string resolved = path::standardized(path::joined(path::parent(base), token->suffix));
  if (!path::isWithin(resolved, root)) return "macho_dependency_escapes_candidate";
  if (!fileExists(resolved)) return "macho_dependency_unresolved";
  return std::nullopt;
}

bool rpathTokenValid(std::string_view rpath) {
  return rpath == "@rpath" || rpath == "@loader_path" || rpath == "@executable_path" ||
         rpath.starts_with("@loader_path/") || rpath.starts_with("@executable_path/");
}

}  // namespace

ReasonList reasons(std::string_view candidateRoot, std::string_view filePath, const TextList& dependencies,
                   const TextList& rpaths, const FileExists& fileExists) {
  const std::string root = path::standardized(candidateRoot);
  const std::string file = path::standardized(filePath);
  ReasonList out;
  if (!path::isWithin(file, root)) out.emplace_back("macho_path_outside_candidate");

  const std::optional<Role> fileRole = role(root, file);
  if (!fileRole) {
    out.emplace_back("macho_binary_role_invalid");
    return MacUiQaAuthorizationValidator::unique(out);
  }

  if (!rpathSetValid(rpaths, fileRole->expectedRpaths)) out.emplace_back("macho_rpath_set_invalid");

  for (const std::string& dependency : dependencies) {
    if (const auto reason = dependencyReason(dependency, root, file, *fileRole, fileExists)) {
      out.emplace_back(*reason);
    }
  }

  for (const std::string& rpath : rpaths) {
    const bool allowlisted = contains(fileRole->expectedRpaths, rpath);
    if (!allowlisted) out.emplace_back("macho_rpath_not_allowlisted");
    if (rpath.starts_with('/')) {
      if (!allowlisted) out.emplace_back("macho_external_rpath_forbidden");
    } else if (!rpathTokenValid(rpath)) {
      out.emplace_back("macho_rpath_token_invalid");
    }
  }
  return MacUiQaAuthorizationValidator::unique(out);
}

}  // namespace orv::uiqa::MacUiQaMachOLoadContract
