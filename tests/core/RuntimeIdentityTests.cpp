/*
 * Exercises ORVRuntimeIdentity::resolve, which turns an Info.plist dictionary plus a home folder
 * and an application support folder into a lane and every derived name, port, keychain service,
 * path and broker URL. The production lane is chosen only when the dictionary matches the
 * production values key by key. Values are trimmed first, and the broker port may be given in
 * several numeric forms. Any mismatch, missing key or wrongly typed value falls back to the
 * development lane. The tests also cover the operator keychain override and the Info.plist files
 * generated by the build.
 */
#include "core/ORVRuntimeIdentity.h"
#include "support/PropertyList.h"
#include "tests/support/RuntimeIdentities.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Fixed roots, so every expected path below can be written as a literal string.
const std::filesystem::path home = "/home/tester";
const std::filesystem::path support = "/tmp/as";

using test::productionInfo;

ORVRuntimeIdentity resolveWith(const PlistDictionary& info) { return ORVRuntimeIdentity::resolve(info, home, support); }

// Raw lane values must match exactly, with no trimming and no case folding. This differs from the
// Info.plist lane key, which is trimmed before comparison (see the LaneTrimmed case).
TEST(RuntimeLane, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(ORVRuntimeLane::fromRawValue("production"), ORVRuntimeLane(ORVRuntimeLane::production));
  EXPECT_EQ(ORVRuntimeLane::fromRawValue("development"), ORVRuntimeLane(ORVRuntimeLane::development));
  EXPECT_FALSE(ORVRuntimeLane::fromRawValue("Production").has_value());
  EXPECT_FALSE(ORVRuntimeLane::fromRawValue(" production").has_value());
  EXPECT_EQ(ORVRuntimeLane(ORVRuntimeLane::production).rawValue(), "production");
}

TEST(RuntimeIdentity, ProductionValuesAndFolders) {
  const ORVRuntimeIdentity identity = resolveWith(productionInfo());
  EXPECT_EQ(identity.lane, ORVRuntimeLane::production);
  EXPECT_EQ(identity.appName, "Orvane");
  EXPECT_EQ(identity.bundleIdentifier, "com.orvane.mac");
  EXPECT_EQ(identity.serviceLabel, "com.orvane.local");
  EXPECT_EQ(identity.brokerPort, 47381);
  EXPECT_EQ(identity.keychainVaultService, "local.tarnlink.vault");
  EXPECT_EQ(identity.operatorKeychainService, "Orvane Operator Unlock");
  // State lives under a dot-folder in home, logs under home/Library/Logs, and service files under
  // the given application support root.
  EXPECT_EQ(identity.stateRootURL, "/home/tester/.orvane");
  EXPECT_EQ(identity.stateDirectoryURL, "/home/tester/.orvane/state");
  EXPECT_EQ(identity.profileStoreURL, "/home/tester/.orvane/state/agent-keys");
  EXPECT_EQ(identity.logDirectoryURL, "/home/tester/Library/Logs/Orvane");
  EXPECT_EQ(identity.applicationSupportRootURL, "/tmp/as/Orvane");
  EXPECT_EQ(identity.serviceRootURL, "/tmp/as/Orvane/Service");
  EXPECT_EQ(identity.brokerURL, "http://127.0.0.1:47381");
}

// An empty dictionary proves nothing about production, so development is the default lane.
TEST(RuntimeIdentity, EmptyInfoIsTheDevelopmentLane) {
  const ORVRuntimeIdentity identity = resolveWith({});
  EXPECT_EQ(identity.lane, ORVRuntimeLane::development);
  EXPECT_EQ(identity.appName, "Orvane Dev");
  EXPECT_EQ(identity.bundleIdentifier, "com.orvane.mac.dev");
  EXPECT_EQ(identity.serviceLabel, "com.orvane.local.dev");
  EXPECT_EQ(identity.brokerPort, 47382);
  EXPECT_EQ(identity.keychainVaultService, "local.tarnlink.vault.dev");
  EXPECT_EQ(identity.operatorKeychainService, "Orvane Dev Operator Unlock");
  EXPECT_EQ(identity.stateRootURL, "/home/tester/.orvane-dev");
  EXPECT_EQ(identity.stateDirectoryURL, "/home/tester/.orvane-dev/state");
  EXPECT_EQ(identity.profileStoreURL, "/home/tester/.orvane-dev/state/agent-keys");
  EXPECT_EQ(identity.logDirectoryURL, "/home/tester/Library/Logs/OrvaneDev");
  EXPECT_EQ(identity.applicationSupportRootURL, "/tmp/as/Orvane Dev");
  EXPECT_EQ(identity.serviceRootURL, "/tmp/as/Orvane Dev/Service");
  EXPECT_EQ(identity.brokerURL, "http://127.0.0.1:47382");
}

// Resolving the same dictionary twice gives equal identities. The two lanes also differ in every
// field, so they share no folder, port or keychain service.
TEST(RuntimeIdentity, LanesDifferInEveryFieldAndResolvingIsRepeatable) {
  const ORVRuntimeIdentity production = resolveWith(productionInfo());
  const ORVRuntimeIdentity development = resolveWith({});
  EXPECT_EQ(production, resolveWith(productionInfo()));
  EXPECT_NE(production.lane, development.lane);
  EXPECT_NE(production.appName, development.appName);
  EXPECT_NE(production.bundleIdentifier, development.bundleIdentifier);
  EXPECT_NE(production.serviceLabel, development.serviceLabel);
  EXPECT_NE(production.brokerPort, development.brokerPort);
  EXPECT_NE(production.keychainVaultService, development.keychainVaultService);
  EXPECT_NE(production.operatorKeychainService, development.operatorKeychainService);
  EXPECT_NE(production.stateRootURL, development.stateRootURL);
  EXPECT_NE(production.stateDirectoryURL, development.stateDirectoryURL);
  EXPECT_NE(production.profileStoreURL, development.profileStoreURL);
  EXPECT_NE(production.logDirectoryURL, development.logDirectoryURL);
  EXPECT_NE(production.applicationSupportRootURL, development.applicationSupportRootURL);
  EXPECT_NE(production.serviceRootURL, development.serviceRootURL);
  EXPECT_NE(production.brokerURL, development.brokerURL);
}

// One lane case: the name doubles as the printed parameter and the generated test name, and key
// and value say which entry to overwrite or remove. Lane is the expected result.
struct LaneCase {
  const char* name;
  const char* key;
  std::optional<PlistValue> value;  // nothing removes the key
  ORVRuntimeLane::Value lane;
  friend void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.name; }
};

class LaneDecision : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneDecision, FollowsTheInfoPlistContract) {
  // Starting from the production dictionary and changing exactly one key isolates that key's
  // effect on the lane.
  PlistDictionary info = productionInfo();
  if (GetParam().value) {
    info.insert_or_assign(GetParam().key, *GetParam().value);
  } else {
    info.erase(GetParam().key);
  }
  EXPECT_EQ(resolveWith(info).lane, GetParam().lane);
}

// String values are trimmed but stay case-sensitive, and a value of the wrong type falls back to
// development. The port is accepted as an integer, as a real that is truncated (47381.9 becomes
// 47381), or as a trimmed decimal string with an optional plus sign. Trailing letters, a lone
// sign, an empty string, thousands separators, booleans and any other number are rejected. Keys
// that resolve does not check are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaneDecision,
    ::testing::Values(
        LaneCase{"LaneTrimmed", "ORVRuntimeLane", PlistValue(" production\n"), ORVRuntimeLane::production},
        LaneCase{"LaneCapitalised", "ORVRuntimeLane", PlistValue("Production"), ORVRuntimeLane::development},
        LaneCase{"LaneMissing", "ORVRuntimeLane", std::nullopt, ORVRuntimeLane::development},
        LaneCase{"NoDisplayName", "CFBundleDisplayName", std::nullopt, ORVRuntimeLane::development},
        LaneCase{"NameIsANumber", "CFBundleName", PlistValue(7), ORVRuntimeLane::development},
        LaneCase{"IdentifierIsData", "CFBundleIdentifier", PlistValue(PlistData{1}), ORVRuntimeLane::development},
        LaneCase{"LabelDiffers", "ORVServiceLabel", PlistValue("com.orvane.local.dev"), ORVRuntimeLane::development},
        LaneCase{"StateRootDiffers", "ORVStateRootName", PlistValue(".orvane-dev"), ORVRuntimeLane::development},
        LaneCase{"LogFolderTrimmed", "ORVLogDirectoryName", PlistValue("\tOrvane "), ORVRuntimeLane::production},
        LaneCase{"SupportNameDiffers", "ORVApplicationSupportName", PlistValue("Orvane Dev"),
                 ORVRuntimeLane::development},
        LaneCase{"PortInteger", "ORVBrokerPort", PlistValue(47381), ORVRuntimeLane::production},
        LaneCase{"PortReal", "ORVBrokerPort", PlistValue(47381.0), ORVRuntimeLane::production},
        LaneCase{"PortRealTruncated", "ORVBrokerPort", PlistValue(47381.9), ORVRuntimeLane::production},
        LaneCase{"PortString", "ORVBrokerPort", PlistValue("47381"), ORVRuntimeLane::production},
        LaneCase{"PortStringBlanksAndPlus", "ORVBrokerPort", PlistValue("  +47381 \n"), ORVRuntimeLane::production},
        LaneCase{"PortTrailingLetter", "ORVBrokerPort", PlistValue("47381a"), ORVRuntimeLane::development},
        LaneCase{"PortLoneSign", "ORVBrokerPort", PlistValue("+"), ORVRuntimeLane::development},
        LaneCase{"PortEmpty", "ORVBrokerPort", PlistValue(""), ORVRuntimeLane::development},
        LaneCase{"PortThousands", "ORVBrokerPort", PlistValue("47,381"), ORVRuntimeLane::development},
        LaneCase{"PortBoolean", "ORVBrokerPort", PlistValue(true), ORVRuntimeLane::development},
        LaneCase{"PortOtherNumber", "ORVBrokerPort", PlistValue(47382), ORVRuntimeLane::development},
        LaneCase{"PortMissing", "ORVBrokerPort", std::nullopt, ORVRuntimeLane::development},
        LaneCase{"UnknownKeyIgnored", "SomethingElse", PlistValue("x"), ORVRuntimeLane::production}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// In production the name supplied by the broker is trimmed and used unless it is blank or absent,
// in which case the lane default applies. Development always keeps its own name and ignores the
// broker's.
TEST(RuntimeIdentity, OperatorKeychainServiceTakesTheBrokersWordOnlyInProduction) {
  const ORVRuntimeIdentity production = resolveWith(productionInfo());
  const ORVRuntimeIdentity development = resolveWith({});
  EXPECT_EQ(production.resolvedOperatorKeychainService(" Custom Unlock\n"), "Custom Unlock");
  EXPECT_EQ(production.resolvedOperatorKeychainService(" \t\n"), "Orvane Operator Unlock");
  EXPECT_EQ(production.resolvedOperatorKeychainService(std::nullopt), "Orvane Operator Unlock");
  EXPECT_EQ(development.resolvedOperatorKeychainService("Custom Unlock"), "Orvane Dev Operator Unlock");
  EXPECT_EQ(development.resolvedOperatorKeychainService(std::nullopt), "Orvane Dev Operator Unlock");
}

// The Info.plist files the build generates for each lane resolve to that lane.
TEST(RuntimeIdentity, GeneratedInfoPlistsResolveToTheirLanes) {
  // Reads the packaging output under the build directory named by ORV_BUILD_DIR, so this test
  // depends on the build having generated both files.
  const std::filesystem::path packaging = std::filesystem::path(ORV_BUILD_DIR) / "packaging";
  const auto production = readPropertyListDictionaryFile(packaging / "production" / "Info.plist");
  const auto development = readPropertyListDictionaryFile(packaging / "development" / "Info.plist");
  ASSERT_TRUE(production.has_value());
  ASSERT_TRUE(development.has_value());

  // The generated production file stores the port as a plist integer, not a string.
  const PlistValue& port = production->at("ORVBrokerPort");
  ASSERT_NE(port.integer(), nullptr);
  EXPECT_EQ(*port.integer(), 47381);
  EXPECT_EQ(production->at("LSMultipleInstancesProhibited"), PlistValue(true));
  EXPECT_EQ(production->at("CFBundleExecutable"), PlistValue("Orvane"));
  const PlistDictionary* transport = production->at("NSAppTransportSecurity").dictionary();
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->at("NSAllowsLocalNetworking"), PlistValue(true));

  // Both generated files go through the full resolve, which ties the build's packaging output to
  // the lane rules tested above.
  const ORVRuntimeIdentity productionIdentity = resolveWith(*production);
  EXPECT_EQ(productionIdentity.lane, ORVRuntimeLane::production);
  EXPECT_EQ(productionIdentity.brokerURL, "http://127.0.0.1:47381");
  const ORVRuntimeIdentity developmentIdentity = resolveWith(*development);
  EXPECT_EQ(developmentIdentity.lane, ORVRuntimeLane::development);
  EXPECT_EQ(developmentIdentity.brokerPort, 47382);
}

}  // namespace
}  // namespace orv
