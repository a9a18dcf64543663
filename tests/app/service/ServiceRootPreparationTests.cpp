/*
 * Drives FileSystemServicePreparation against a home folder, an application bundle and node paths
 * laid out inside one temporary folder. It covers how a service root is chosen (installed copy,
 * packaged service, a checkout above the bundle, or a list of candidates), how the packaged
 * service replaces the installed copy, which node runs it, when environment switches enable the
 * legacy keychain mode, the trusted application paths, and the guarded removal of the service
 * folders. The fixture builds a new preparation object on every call from its fields, so a test
 * may change identity, bundle, environment or node paths between calls.
 */
#include "app/service/FileSystemServicePreparation.h"
#include "app/service/LocalServiceControlError.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using Kind = LocalServiceControlError::Kind;
using test::readFile;
using test::writeFile;
using ::testing::Property;
using ::testing::Throws;

// Commands after which prepareServiceRoot refreshes the installed copy from the packaged service
// when they differ; the next list holds the commands that run whatever is already there.
constexpr LocalServiceCommand kCopyingCommands[] = {LocalServiceCommand::install, LocalServiceCommand::start,
                                                    LocalServiceCommand::status, LocalServiceCommand::open};
constexpr LocalServiceCommand kNonCopyingCommands[] = {LocalServiceCommand::stop, LocalServiceCommand::uninstall};

// Matcher for a callable that throws LocalServiceControlError whose kind() equals kind; any other
// outcome, including no throw at all, fails.
auto failsWith(Kind kind) { return Throws<LocalServiceControlError>(Property(&LocalServiceControlError::kind, kind)); }

// Writes the three files the preparation compares between packaged and installed roots; two calls
// with the default build text give trees that count as equal.
void writeService(const fs::path& root, std::string_view build = "{\"buildId\":\"1\"}") {
  writeFile(root / "orv-build.json", build);
  writeFile(root / "package.json", "{\"name\":\"broker\"}");
  writeFile(root / "scripts/local-service.mjs", "// the service script\n");
}

// owner_all replaces the mode with read, write and execute for the owner only, which is enough for
// the checks that a node or launcher is executable.
void writeExecutable(const fs::path& path) {
  writeFile(path, "#!/bin/sh\n");
  fs::permissions(path, fs::perms::owner_all);
}

// A home folder, an application bundle and node locations, all inside one temporary folder.
class ServiceRootTest : public ::testing::Test {
 protected:
  // The environment provider captures this and reads the field when called, so an environment
  // assigned after the fixture was built is still seen.
  FileSystemServicePreparation preparation() {
    return FileSystemServicePreparation(
        identity, bundle, home, [this] { return environment; }, nodes);
  }

  // packaged keeps its old value, so a test that moves the bundle must reassign packaged before
  // writing a packaged service at the new place.
  void placeBundleAt(const fs::path& bundleURL) {
    bundle.bundleURL = bundleURL;
    bundle.resourcesURL = bundleURL / "Contents" / "Resources";
    bundle.executablePath = bundleURL / "Contents" / "MacOS" / "Orvane";
  }

  // Members are initialised in declaration order: every path below derives from temp, home or
  // identity declared above it.
  test::TemporaryFolder temp;
  fs::path home = temp / "home";
  // An empty dictionary, as identityFor passes for the development lane, and an
  // application-support base under home, so every service folder lies inside the home folder the
  // guarded removal insists on.
  ORVRuntimeIdentity identity = ORVRuntimeIdentity::resolve({}, home, home / ".local" / "share");
  platform::BundleDescription bundle = [this] {
    platform::BundleDescription description;
    description.bundleURL = temp / "Applications" / "Orvane.app";
    description.resourcesURL = description.bundleURL / "Contents" / "Resources";
    description.executablePath = description.bundleURL / "Contents" / "MacOS" / "Orvane";
    return description;
  }();
  // packaged and installed are captured once from the original bundle and identity; later changes
  // to those fields do not move them.
  fs::path packaged = bundle.resourcesURL / "Service";
  fs::path installed = identity.serviceRootURL;
  EnvironmentMap environment;
  // Three fixed node paths and an env program, all under temp, so none of them exists until a test
  // writes it.
  NodeLocations nodes{
      {temp / "opt/homebrew/bin/node", temp / "usr/local/bin/node", temp / "Codex.app/Contents/Resources/node"},
      temp / "usr/bin/env"};
};

// --- the packaged service and its installed copy ---

TEST_F(ServiceRootTest, InstalledCopyIsReplacedWholeWhenAComparedFileDiffersOrCannotBeRead) {
  // change edits the freshly written trees; copies says whether the installed root must end up
  // replaced by the packaged one.
  struct Case {
    std::string name;
    std::function<void(const fs::path& packagedRoot, const fs::path& installedRoot)> change;
    bool copies;
  };
  const std::vector<Case> cases = {
      {"all three equal", [](auto&, auto&) {}, false},
      {"only a file that is not compared differs",
       [](auto&, auto& installedRoot) { writeFile(installedRoot / "lib/server.js", "old"); }, false},
      {"orv-build.json differs",
       [](auto&, auto& installedRoot) { writeFile(installedRoot / "orv-build.json", "{\"buildId\":\"0\"}"); }, true},
      {"package.json differs", [](auto&, auto& installedRoot) { writeFile(installedRoot / "package.json", "{}"); },
       true},
      {"the script differs",
       [](auto&, auto& installedRoot) { writeFile(installedRoot / "scripts/local-service.mjs", "// old\n"); }, true},
      {"installed package.json missing", [](auto&, auto& installedRoot) { fs::remove(installedRoot / "package.json"); },
       true},
      {"installed orv-build.json is a folder",
       [](auto&, auto& installedRoot) {
         fs::remove(installedRoot / "orv-build.json");
         fs::create_directory(installedRoot / "orv-build.json");
       },
       true},
      {"packaged orv-build.json missing",
       [](auto& packagedRoot, auto& installedRoot) {
         // Missing on both sides is still not equal: a file that cannot be read on either side
         // forces the copy, and the copy then lacks orv-build.json too.
         fs::remove(packagedRoot / "orv-build.json");
         fs::remove(installedRoot / "orv-build.json");
       },
       true},
  };
  // Each case runs once per copying command against trees rebuilt from scratch, so one case's copy
  // cannot leak into the next.
  for (const auto& testCase : cases) {
    for (const auto command : kCopyingCommands) {
      SCOPED_TRACE(testCase.name + ", command " + std::to_string(static_cast<int>(command)));
      fs::remove_all(packaged);
      fs::remove_all(installed);
      writeService(packaged);
      writeService(installed);
      // A file only the installed root has survives only when the copy is left in place; a whole
      // replacement drops it.
      writeFile(installed / "installed-only.txt", "left by an older copy");
      testCase.change(packaged, installed);

      EXPECT_EQ(preparation().prepareServiceRoot(command), installed);
      EXPECT_EQ(fs::exists(installed / "installed-only.txt"), !testCase.copies);
      if (testCase.copies) {
        EXPECT_EQ(readFile(installed / "package.json"), readFile(packaged / "package.json"));
        EXPECT_EQ(readFile(installed / "scripts/local-service.mjs"), readFile(packaged / "scripts/local-service.mjs"));
        // The replaced root mirrors the packaged one even in having or lacking orv-build.json.
        EXPECT_EQ(fs::exists(installed / "orv-build.json"), fs::exists(packaged / "orv-build.json"));
      }
    }
  }
}

TEST_F(ServiceRootTest, StopAndUninstallNeverCopy) {
  writeService(packaged, "{\"buildId\":\"2\"}");
  for (const auto command : kNonCopyingCommands) {
    SCOPED_TRACE(static_cast<int>(command));
    // Without an installed copy the script runs from inside the bundle.
    fs::remove_all(identity.applicationSupportRootURL);
    EXPECT_EQ(preparation().prepareServiceRoot(command), packaged);
    EXPECT_FALSE(fs::exists(identity.applicationSupportRootURL));

    // An outdated installed copy is run as it is.
    writeService(installed, "{\"buildId\":\"1\"}");
    EXPECT_EQ(preparation().prepareServiceRoot(command), installed);
    EXPECT_EQ(readFile(installed / "orv-build.json"), "{\"buildId\":\"1\"}");
  }
}

TEST_F(ServiceRootTest, FirstCopyCreatesTheFoldersAndKeepsTheTreeAsPackaged) {
  writeService(packaged);
  writeFile(packaged / "node_modules/pkg/bin.js", "run");
  fs::create_directories(packaged / "node_modules/.bin");
  // A relative link must arrive as the same link, not as a copy of the file it reaches.
  fs::create_symlink("../pkg/bin.js", packaged / "node_modules/.bin/pkg");
  writeExecutable(packaged / "script/orv-mcp-launch.sh");

  EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::install), installed);

  EXPECT_EQ(readFile(installed / "node_modules/pkg/bin.js"), "run");
  EXPECT_TRUE(fs::is_symlink(installed / "node_modules/.bin/pkg"));
  EXPECT_EQ(fs::read_symlink(installed / "node_modules/.bin/pkg"), "../pkg/bin.js");
  // The executable bit written by writeExecutable must survive the copy.
  EXPECT_NE(fs::status(installed / "script/orv-mcp-launch.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The work folder of the copy is gone: only the service root is left beside it.
  std::vector<fs::path> siblings;
  for (const auto& entry : fs::directory_iterator(identity.applicationSupportRootURL)) siblings.push_back(entry.path());
  EXPECT_THAT(siblings, ::testing::ElementsAre(installed));
}

TEST_F(ServiceRootTest, ReplacingTheInstalledCopyNeverLeavesAPartialOne) {
  writeService(packaged, "{\"buildId\":\"2\"}");
  writeService(installed, "{\"buildId\":\"1\"}");
  // A copy that cannot finish (a named pipe cannot be copied) leaves the old copy as it was.
  ASSERT_EQ(mkfifo((packaged / "control.pipe").c_str(), 0600), 0);
  // The copy's error escapes as a filesystem_error rather than a LocalServiceControlError.
  EXPECT_THROW(preparation().prepareServiceRoot(LocalServiceCommand::install), fs::filesystem_error);
  EXPECT_EQ(readFile(installed / "orv-build.json"), "{\"buildId\":\"1\"}");
  // Exactly one entry, the old installed root, remains in application support: no work folder is
  // left after the failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(identity.applicationSupportRootURL), fs::directory_iterator()), 1);

  // The work folder a cut-short copy left behind is cleared by the next copy.
  fs::remove(packaged / "control.pipe");
  // A folder named like the copy's work folder, left from an earlier interrupted run; the next
  // copy must delete it.
  const fs::path leftover = identity.applicationSupportRootURL / ".Service.replacing-Ab12Cd";
  writeFile(leftover / "new/package.json", "{}");
  EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::install), installed);
  EXPECT_EQ(readFile(installed / "orv-build.json"), "{\"buildId\":\"2\"}");
  EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(ServiceRootTest, AnInstalledRootThatIsALinkIsReplacedAndWhatItPointedAtIsKept) {
  writeService(packaged, "{\"buildId\":\"2\"}");
  const fs::path elsewhere = temp / "elsewhere";
  writeService(elsewhere, "{\"buildId\":\"1\"}");
  fs::create_directories(installed.parent_path());
  // The installed root is a directory link to a tree outside application support holding an older
  // build.
  fs::create_directory_symlink(elsewhere, installed);

  // The link itself is replaced by a real folder, while the tree it pointed at keeps build 1.
  EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::status), installed);
  EXPECT_FALSE(fs::is_symlink(installed));
  EXPECT_EQ(readFile(installed / "orv-build.json"), "{\"buildId\":\"2\"}");
  EXPECT_EQ(readFile(elsewhere / "orv-build.json"), "{\"buildId\":\"1\"}");
}

// --- development builds without a packaged service ---

TEST_F(ServiceRootTest, TheWalkAboveTheBundleFindsACheckoutUpToEightFoldersUp) {
  // levels counts folders from the bundle up to the checkout, the folder holding the bundle being
  // the first: with 8 the bundle sits in checkout/level-1/.../level-7 and the checkout is the
  // eighth folder up, so it is found; with 9 it is one too far.
  for (const int levels : {1, 6, 8, 9}) {
    SCOPED_TRACE(levels);
    const fs::path checkout = temp / ("walk-" + std::to_string(levels)) / "checkout";
    writeService(checkout);
    fs::path bundleFolder = checkout;
    for (int level = 1; level < levels; ++level) bundleFolder /= "level-" + std::to_string(level);
    placeBundleAt(bundleFolder / "Orvane.app");
    environment.clear();

    if (levels <= 8) {
      EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::install), checkout);
    } else {
      EXPECT_THAT([&] { preparation().prepareServiceRoot(LocalServiceCommand::install); },
                  failsWith(Kind::missingServiceBundle));
      // Farther up, only the candidates reach it.
      environment["ORV_SERVICE_ROOT"] = checkout.string();
      EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::install), checkout);
    }
    // A checkout found this way is run in place, never copied to the installed root.
    EXPECT_FALSE(fs::exists(installed));
  }
}

TEST_F(ServiceRootTest, TheWalkWantsBothScriptAndPackageAndOnlyRunsWithoutAPackagedService) {
  const fs::path checkout = temp / "checkout";
  writeFile(checkout / "scripts/local-service.mjs", "// script\n");
  placeBundleAt(checkout / "build" / "Orvane.app");
  // A script without package.json is no checkout for the walk, and the folder is no candidate.
  EXPECT_THAT([&] { preparation().prepareServiceRoot(LocalServiceCommand::status); },
              failsWith(Kind::missingServiceBundle));

  writeFile(checkout / "package.json", "{}");
  EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::status), checkout);

  // With a packaged service the checkout above the bundle is ignored.
  packaged = bundle.resourcesURL / "Service";
  writeService(packaged);
  // status is a copying command, so the packaged service is copied and the installed root
  // returned.
  EXPECT_EQ(preparation().prepareServiceRoot(LocalServiceCommand::status), installed);
}

TEST_F(ServiceRootTest, CandidatesAreTriedInOrderAndOnlyWithAReadableScript) {
  // Here the bundle's fourth folder up is temp itself: c, b, a, then temp.
  placeBundleAt(temp / "a" / "b" / "c" / "Orvane.app");
  const auto prepared = [&] { return preparation().prepareServiceRoot(LocalServiceCommand::status); };
  EXPECT_THAT(prepared, failsWith(Kind::missingServiceBundle));

  struct Step {
    std::string name;
    std::function<void()> setUp;
    fs::path expected;
  };
  const fs::path configured = temp / "configured";
  // Steps build on each other: each adds a root that must win over every root added before it, so
  // the list reads from lowest to highest priority, and a step that adds an unusable root keeps
  // the previous winner. The first step writes only a script four folders up: the walk also needs
  // package.json and ignores it, but as a candidate a readable script suffices.
  const std::vector<Step> steps = {
      {"four folders above the bundle", [&] { writeFile(temp / "scripts/local-service.mjs", "//"); }, temp.path()},
      {"Documents/Orvane/tarnlink", [&] { writeService(home / "Documents/Orvane/tarnlink"); },
       home / "Documents/Orvane/tarnlink"},
      {"Documents/tarnlink", [&] { writeService(home / "Documents/tarnlink"); }, home / "Documents/tarnlink"},
      {"Orvane/tarnlink", [&] { writeService(home / "Orvane/tarnlink"); }, home / "Orvane/tarnlink"},
      {"Code/tarnlink", [&] { writeService(home / "Code/tarnlink"); }, home / "Code/tarnlink"},
      {"Code/orvane", [&] { writeService(home / "Code/orvane"); }, home / "Code/orvane"},
      {"ORV_SERVICE_ROOT without a script is skipped",
       [&] {
         // A configured folder with no script is passed over, so the previous winner stays.
         fs::create_directories(configured);
         environment["ORV_SERVICE_ROOT"] = configured.string();
       },
       home / "Code/orvane"},
      {"ORV_SERVICE_ROOT with a script", [&] { writeService(configured); }, configured},
      {"ORV_SERVICE_ROOT is not trimmed", [&] { environment["ORV_SERVICE_ROOT"] = configured.string() + " "; },
       home / "Code/orvane"},
      {"an installed copy comes before every candidate", [&] { writeService(installed); }, installed},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.setUp();
    EXPECT_EQ(prepared(), step.expected);
  }
}

// --- node ---

TEST_F(ServiceRootTest, NodeForACheckoutIsTheBundlesThenTheFixedPlacesThenEnv) {
  const fs::path checkout = temp / "checkout";
  writeService(checkout);
  // resolveNode is asked about a checkout, not a packaged root, so every node location is in play.
  const auto node = [&] { return preparation().resolveNode(checkout); };
  EXPECT_THAT(node, failsWith(Kind::missingNode));

  struct Step {
    std::string name;
    std::function<void()> setUp;
    NodeInvocation expected;
  };
  // As with the candidates, each later step adds a node that must be preferred over all earlier
  // ones: the bundle's bin/node first, then fixedNodes in index order, then the env program. The
  // env program is invoked with the single argument node; a direct node gets no arguments.
  const std::vector<Step> steps = {
      {"env finds node on the search path", [&] { writeExecutable(nodes.envProgram); }, {nodes.envProgram, {"node"}}},
      {"a node that is not executable is passed over",
       [&] { writeFile(nodes.fixedNodes[2], "not a program"); },
       {nodes.envProgram, {"node"}}},
      {"a folder named node is passed over",
       [&] { fs::create_directories(nodes.fixedNodes[1]); },
       {nodes.envProgram, {"node"}}},
      {"the Codex application's node", [&] { writeExecutable(nodes.fixedNodes[2]); }, {nodes.fixedNodes[2], {}}},
      {"/usr/local/bin/node",
       [&] {
         // The empty folder from the earlier step must go before an executable file can take its
         // name.
         fs::remove(nodes.fixedNodes[1]);
         writeExecutable(nodes.fixedNodes[1]);
       },
       {nodes.fixedNodes[1], {}}},
      {"/opt/homebrew/bin/node", [&] { writeExecutable(nodes.fixedNodes[0]); }, {nodes.fixedNodes[0], {}}},
      {"the bundle's own node",
       [&] { writeExecutable(bundle.resourcesURL / "bin/node"); },
       {bundle.resourcesURL / "bin/node", {}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.setUp();
    EXPECT_EQ(node(), step.expected);
  }
}

TEST_F(ServiceRootTest, APackagedServiceRunsOnlyWithTheBundlesNode) {
  writeService(packaged);
  writeService(installed);
  // Every other node location is executable here, so the failure below comes from the rule and not
  // from absence.
  for (const auto& name : nodes.fixedNodes) writeExecutable(name);
  writeExecutable(nodes.envProgram);
  // Spelled differently, the same folders are still the packaged ones.
  for (const fs::path& root : {packaged, installed, installed / ".." / "Service" / ""}) {
    SCOPED_TRACE(root.string());
    EXPECT_TRUE(preparation().isPackagedServiceRoot(root));
    // A packaged root refuses every node but the bundle's own.
    EXPECT_THAT([&] { preparation().resolveNode(root); }, failsWith(Kind::missingNode));
  }
  EXPECT_FALSE(preparation().isPackagedServiceRoot(temp / "checkout"));

  writeExecutable(bundle.resourcesURL / "bin/node");
  EXPECT_EQ(preparation().resolveNode(installed), (NodeInvocation{bundle.resourcesURL / "bin/node", {}}));
}

// --- the environment's inputs ---

TEST_F(ServiceRootTest, LegacyKeychainModeNeedsProductionASwitchAndAnExactModeWord) {
  struct Case {
    std::string name;
    ORVRuntimeLane lane;
    EnvironmentMap environment;
    bool legacy;
  };
  const ORVRuntimeLane production = ORVRuntimeLane::production;
  const ORVRuntimeLane development = ORVRuntimeLane::development;
  // The cases pin the rule: production lane only; at least one of ORV_ENABLE_LEGACY_KEYCHAIN,
  // ORV_PRESERVE_LEGACY_KEYCHAIN or TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI set to a flag word read
  // without regard to case or surrounding blanks ("true", " Yes\n", "ON" count, "enabled" does
  // not); and TARNLINK_KEYCHAIN_MODE or TARNLINK_OPERATOR_BOOTSTRAP_MODE exactly "keychain". One
  // switch on is enough even when another is "0".
  const std::vector<Case> cases = {
      {"nothing set", production, {}, false},
      {"a switch without a mode", production, {{"ORV_ENABLE_LEGACY_KEYCHAIN", "true"}}, false},
      {"a mode without a switch", production, {{"TARNLINK_KEYCHAIN_MODE", "keychain"}}, false},
      {"mode words in capitals",
       production,
       {{"ORV_ENABLE_LEGACY_KEYCHAIN", "true"},
        {"TARNLINK_KEYCHAIN_MODE", "KEYCHAIN"},
        {"TARNLINK_OPERATOR_BOOTSTRAP_MODE", "Keychain"}},
       false},
      {"a mode word with a blank",
       production,
       {{"ORV_ENABLE_LEGACY_KEYCHAIN", "1"}, {"TARNLINK_KEYCHAIN_MODE", "keychain "}},
       false},
      {"bootstrap mode alone with the preserve switch",
       production,
       {{"ORV_PRESERVE_LEGACY_KEYCHAIN", "true"}, {"TARNLINK_OPERATOR_BOOTSTRAP_MODE", "keychain"}},
       true},
      {"keychain mode with the UI switch written loosely",
       production,
       {{"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", " Yes\n"}, {"TARNLINK_KEYCHAIN_MODE", "keychain"}},
       true},
      {"one switch off and another on",
       production,
       {{"ORV_ENABLE_LEGACY_KEYCHAIN", "0"},
        {"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "ON"},
        {"TARNLINK_KEYCHAIN_MODE", "keychain"}},
       true},
      {"keychain mode file, bootstrap mode keychain",
       production,
       {{"ORV_ENABLE_LEGACY_KEYCHAIN", "on"},
        {"TARNLINK_KEYCHAIN_MODE", "file"},
        {"TARNLINK_OPERATOR_BOOTSTRAP_MODE", "keychain"}},
       true},
      {"a switch word that is not a flag",
       production,
       {{"ORV_ENABLE_LEGACY_KEYCHAIN", "enabled"}, {"TARNLINK_KEYCHAIN_MODE", "keychain"}},
       false},
      {"the development lane",
       development,
       {{"ORV_ENABLE_LEGACY_KEYCHAIN", "true"},
        {"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "true"},
        {"ORV_PRESERVE_LEGACY_KEYCHAIN", "true"},
        {"TARNLINK_KEYCHAIN_MODE", "keychain"},
        {"TARNLINK_OPERATOR_BOOTSTRAP_MODE", "keychain"}},
       false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Both fields are read by the next preparation() call, so each case needs no fresh fixture.
    identity.lane = testCase.lane;
    environment = testCase.environment;
    EXPECT_EQ(preparation().usesLegacyKeychainMode(), testCase.legacy);
  }
}

TEST_F(ServiceRootTest, TrustedAppPathsListTheAppInLegacyModeAndTheInstalledLauncher) {
  // Production lane, so the environment switches below can turn legacy mode on.
  identity.lane = ORVRuntimeLane::production;
  EXPECT_EQ(preparation().trustedAppPaths(), "");

  writeService(installed);
  const fs::path launcher = installed / "script/orv-mcp-launch.sh";
  writeExecutable(launcher);
  // Only the singular folder name counts.
  writeExecutable(installed / "scripts/orv-mcp-launch.sh");
  // The list is comma-separated; outside legacy mode it holds just the launcher under script/.
  EXPECT_EQ(preparation().trustedAppPaths(), launcher.string());

  environment = {{"ORV_ENABLE_LEGACY_KEYCHAIN", "1"}, {"TARNLINK_KEYCHAIN_MODE", "keychain"}};
  // Legacy mode puts the bundle executable and /usr/bin/security ahead of the launcher.
  EXPECT_EQ(preparation().trustedAppPaths(),
            bundle.executablePath.string() + ",/usr/bin/security," + launcher.string());

  // The first of two equal entries stays.
  bundle.executablePath = "/usr/bin/security";
  EXPECT_EQ(preparation().trustedAppPaths(), "/usr/bin/security," + launcher.string());
  // An empty executable path is left out, and so is a launcher that no longer exists.
  bundle.executablePath.clear();
  fs::remove(launcher);
  EXPECT_EQ(preparation().trustedAppPaths(), "/usr/bin/security");
}

// --- the guarded removal ---

class GuardedRemovalTest : public ServiceRootTest {
 protected:
  // SetUp runs after the fixture's members are built, so the identity paths are final; a file in
  // each of the three service folders must survive every refusal.
  void SetUp() override {
    for (const auto& folder : {identity.stateRootURL, identity.logDirectoryURL, identity.serviceRootURL}) {
      keep(folder / "keep.txt");
    }
  }

  void keep(const fs::path& file) {
    writeFile(file, "data");
    kept.push_back(file);
  }

  // The refusal is the service's command failure, and nothing at all was deleted.
  void expectRefused(const fs::path& target) {
    SCOPED_TRACE(target.string());
    EXPECT_THAT([&] { preparation().removeORVOwnedTarget(target); }, failsWith(Kind::commandFailed));
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  }

  std::vector<fs::path> kept;
};

TEST_F(GuardedRemovalTest, RemovesEachServiceFolderWholeButNothingALinkInsidePointsAt) {
  const fs::path outside = temp / "outside.txt";
  writeFile(outside, "not ours");
  // A link inside the state root to a file outside it: removal must delete the link, not the file.
  fs::create_symlink(outside, identity.stateRootURL / "state-link");

  // Spelled with "." and ".." the state root is still the state root.
  preparation().removeORVOwnedTarget(home / "." / ".orvane-dev" / "state" / ".." / "");
  preparation().removeORVOwnedTarget(identity.logDirectoryURL);
  preparation().removeORVOwnedTarget(identity.serviceRootURL);

  EXPECT_FALSE(fs::exists(identity.stateRootURL));
  EXPECT_FALSE(fs::exists(identity.logDirectoryURL));
  EXPECT_FALSE(fs::exists(identity.serviceRootURL));
  EXPECT_TRUE(fs::exists(identity.applicationSupportRootURL));
  EXPECT_EQ(readFile(outside), "not ours");
  // A folder that is already gone is no error.
  EXPECT_NO_THROW(preparation().removeORVOwnedTarget(identity.stateRootURL));
}

TEST_F(GuardedRemovalTest, RefusesEverythingButTheThreeServiceFolders) {
  // Each of these names a folder other than the three service folders (home with and without a
  // trailing separator, application support, Library, places outside home, the filesystem root, a
  // bare relative name), and each is refused.
  for (const fs::path& target :
       {home, home / "", identity.stateDirectoryURL, identity.applicationSupportRootURL, home / "Library", temp.path(),
        temp / "elsewhere", fs::path("/"), fs::path(".orvane-dev")}) {
    expectRefused(target);
  }
  EXPECT_TRUE(fs::exists(home));
}

TEST_F(GuardedRemovalTest, RefusesAFolderReachedThroughALink) {
  // The state root's own name is a link to a folder inside the home folder.
  const fs::path realState = home / "real-state-root";
  // Renaming first keeps keep.txt in the real folder, which must still exist after the refusal.
  fs::rename(identity.stateRootURL, realState);
  fs::create_directory_symlink(realState, identity.stateRootURL);
  expectRefused(identity.stateRootURL);
  EXPECT_TRUE(fs::exists(realState / "keep.txt"));

  // A folder between the home folder and the target is a link that leads outside it.
  const fs::path outsideLibrary = temp / "outside-library";
  // Library now leads out of home, so the log folder below it is refused even though its own name
  // is no link.
  fs::rename(home / "Library", outsideLibrary);
  fs::create_directory_symlink(outsideLibrary, home / "Library");
  expectRefused(identity.logDirectoryURL);
  EXPECT_TRUE(fs::exists(outsideLibrary / "Logs" / "OrvaneDev" / "keep.txt"));
}

TEST_F(GuardedRemovalTest, RefusesAServiceFolderOutsideTheHomeFolderOrEqualToIt) {
  // The application-support base lies outside the home folder.
  identity = ORVRuntimeIdentity::resolve({}, home, temp / "support");
  keep(identity.serviceRootURL / "keep.txt");
  expectRefused(identity.serviceRootURL);

  // A service folder that names the home folder itself.
  identity.logDirectoryURL = home / "Library" / "..";
  expectRefused(home);
}

TEST_F(GuardedRemovalTest, AHomeFolderThatIsItselfALinkStillWorks) {
  const fs::path linkedHome = temp / "linked-home";
  fs::create_directory_symlink(home, linkedHome);
  home = linkedHome;
  // Every service folder is now spelled through the link; removal must still work and act on the
  // real home.
  identity = ORVRuntimeIdentity::resolve({}, linkedHome, linkedHome / ".local" / "share");

  preparation().removeORVOwnedTarget(identity.stateRootURL);
  EXPECT_FALSE(fs::exists(temp / "home" / ".orvane-dev"));
  EXPECT_TRUE(fs::exists(temp / "home" / "Library" / "Logs" / "OrvaneDev" / "keep.txt"));
}

TEST(SymlinkedPathComponents, RefusesATargetNotBelowTheRoot) {
  test::TemporaryFolder temp;
  // rejectSymlinkedPathComponents(root, target) throws commandFailed for a target outside root.
  EXPECT_THAT([&] { rejectSymlinkedPathComponents(temp / "home", temp / "other" / "x"); },
              failsWith(Kind::commandFailed));
  // homeward starts with the same characters as home but is not below it, so the check compares
  // whole path components.
  EXPECT_THAT([&] { rejectSymlinkedPathComponents(temp / "home", temp / "homeward"); }, failsWith(Kind::commandFailed));
  // Folders that do not exist yet are no links.
  EXPECT_NO_THROW(rejectSymlinkedPathComponents(temp / "home", temp / "home" / "a" / "b"));
  // A link whose target is missing leads nowhere that could be deleted.
  fs::create_directories(temp / "home");
  fs::create_symlink(temp / "missing", temp / "home" / "a");
  EXPECT_NO_THROW(rejectSymlinkedPathComponents(temp / "home", temp / "home" / "a" / "b"));
}

}  // namespace
}  // namespace orv
