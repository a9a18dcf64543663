#pragma once

#include "core/ORVRuntimeIdentity.h"
#include "support/Environment.h"

#include <filesystem>
#include <optional>
#include <string>

namespace orv {

// The environment switch rule: absent is false; otherwise "1", "true", "yes" or "on", trimmed, any case.
bool truthy(const std::optional<std::string>& value);

// What a run knows besides the inherited environment and the runtime identity.
struct LocalServiceEnvironmentInputs {
  // The prepared root is the packaged service (or its installed copy), which ships already built.
  bool packagedServiceRoot = false;
  bool legacyKeychainMode = false;
  // The user default "orv.operatorSealedEnabled".
  bool operatorSealedEnabled = false;
  std::string trustedAppPaths;
  // The application's resources folder; empty when the bundle has none.
  std::filesystem::path resourcesURL;
  // Whether bin/orv-pop-signer under the resources folder is an executable file.
  bool boundProfileSignerExecutable = false;
};

// The child's environment: the inherited one with the service's variables applied, later rules
// overriding earlier ones. The development lane drops the production-only switches so that an
// inherited value can never reach the isolated development service.
EnvironmentMap localServiceEnvironment(EnvironmentMap inherited, const ORVRuntimeIdentity& runtimeIdentity,
                                       const LocalServiceEnvironmentInputs& inputs);

}  // namespace orv
