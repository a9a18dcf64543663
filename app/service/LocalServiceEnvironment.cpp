/*
 * Builds the service child's environment from the inherited map in a fixed order. First come the
 * lane's removals and build switches, then the identity's values, the keychain and sealed
 * switches, the signer path, and last PATH. Each set overwrites, so every value set here replaces
 * an inherited one of the same name.
 */
#include "app/service/LocalServiceEnvironment.h"

#include "support/Text.h"

#include <vector>

namespace orv {

bool truthy(const std::optional<std::string>& value) { return value && isTruthyFlag(*value); }

EnvironmentMap localServiceEnvironment(EnvironmentMap environment, const ORVRuntimeIdentity& runtimeIdentity,
                                       const LocalServiceEnvironmentInputs& inputs) {
  // Any lane other than production takes the development branch.
  const bool production = runtimeIdentity.lane == ORVRuntimeLane::production;
  auto set = [&environment](const char* name, std::string value) { environment[name] = std::move(value); };

  // Erased before anything is set. Operator sealing is set again only in production below, so
  // development never carries it.
  if (!production) {
    for (const char* name : {"TARNLINK_OPERATOR_BOOTSTRAP", "TARNLINK_OPERATOR_SEALED",
                             "TARNLINK_ENABLE_KEYCHAIN_TRUST_ROUTES", "TARNLINK_BOUND_PROFILE_SIGNER_PATH",
                             "TARNLINK_BOUND_PROFILE_PUBLIC_KEY_PEM", "ORV_ALLOW_LEGACY_BEARER_PROFILE_MINT"}) {
      environment.erase(name);
    }
    set("ORV_SKIP_SERVICE_BUILD", "0");
    set("TARNLINK_BUILD_ID", "development");
    set("TARNLINK_BUILD_CHANNEL", "development");
  } else if (inputs.packagedServiceRoot) {
    set("ORV_SKIP_SERVICE_BUILD", "1");
  }

  // The one string serves both ORV_BROKER_PORT and PORT.
  const std::string port = std::to_string(runtimeIdentity.brokerPort);
  set("ORV_RUNTIME_LANE", std::string(runtimeIdentity.lane.rawValue()));
  set("ORV_SERVICE_LABEL", runtimeIdentity.serviceLabel);
  set("ORV_APP_BUNDLE_ID", runtimeIdentity.bundleIdentifier);
  set("ORV_BROKER_PORT", port);
  set("ORV_BROKER_URL", runtimeIdentity.brokerURL);
  set("PORT", port);
  set("TARNLINK_STATE_DIR", runtimeIdentity.stateDirectoryURL.string());
  set("ORV_PROFILE_STORE_DIR", runtimeIdentity.profileStoreURL.string());
  set("ORV_LOG_DIR", runtimeIdentity.logDirectoryURL.string());
  set("ORV_APPLICATION_SUPPORT_ROOT", runtimeIdentity.applicationSupportRootURL.string());
  set("TARNLINK_BIND_MODE", "loopback");
  set("TARNLINK_BIND_HOST", "127.0.0.1");

  // In legacy keychain mode these five switches are left as inherited.
  if (!inputs.legacyKeychainMode) {
    set("TARNLINK_KEYCHAIN_MODE", "file");
    set("TARNLINK_OPERATOR_BOOTSTRAP_MODE", "file");
    set("ORV_PRESERVE_LEGACY_KEYCHAIN", "0");
    set("ORV_ENABLE_LEGACY_KEYCHAIN", "0");
    set("TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "0");
  }
  if (production && inputs.operatorSealedEnabled) set("TARNLINK_OPERATOR_SEALED", "1");
  set("TARNLINK_TRUSTED_APP_PATHS", inputs.trustedAppPaths);

  const std::filesystem::path binFolder =
      inputs.resourcesURL.empty() ? std::filesystem::path() : inputs.resourcesURL / "bin";
  // An inherited signer path is kept in production; in development it was dropped above, so the
  // bundle's own signer takes its place.
  if (!environment.contains("TARNLINK_BOUND_PROFILE_SIGNER_PATH") && inputs.boundProfileSignerExecutable &&
      !binFolder.empty()) {
    set("TARNLINK_BOUND_PROFILE_SIGNER_PATH", (binFolder / "orv-pop-signer").string());
  }

  // The order is the bin folder, the three fixed folders, the inherited PATH, then /usr/bin:/bin;
  // duplicates are not removed. With resources /R and an inherited "/x", PATH starts
  // "/R/bin:/opt/homebrew/bin" and ends ":/x:/usr/bin:/bin".
  std::vector<std::string> searchPath;
  if (!binFolder.empty()) searchPath.push_back(binFolder.string());
  searchPath.insert(searchPath.end(),
                    {"/opt/homebrew/bin", "/usr/local/bin", "/Applications/Codex.app/Contents/Resources"});
  if (auto inheritedPath = environmentValue(environment, "PATH")) searchPath.push_back(std::move(*inheritedPath));
  searchPath.push_back("/usr/bin:/bin");
  std::string joined;
  for (size_t index = 0; index < searchPath.size(); ++index) {
    if (index > 0) joined += ':';
    joined += searchPath[index];
  }
  set("PATH", std::move(joined));
  return environment;
}

}  // namespace orv
