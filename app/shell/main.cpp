#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "platform/TpmKeyBackend.h"
#include "platform/UserFolders.h"

#include <cstdio>

// Until the windowed shell arrives, the program reports the identity it resolved from its bundle.
int main() {
  // Before any other thread: the TPM provider reads its connection from the environment.
  orv::platform::prepareTpmEnvironment();
  const orv::platform::BundleDescription& bundle = orv::platform::mainBundle();
  const orv::ORVRuntimeIdentity identity =
      orv::ORVRuntimeIdentity::resolve(bundle.infoDictionary, orv::platform::homeDirectory(), std::nullopt);
  std::printf("%s\n", identity.appName.c_str());
  std::printf("lane: %s\n", std::string(identity.lane.rawValue()).c_str());
  std::printf("broker URL: %s\n", identity.brokerURL.c_str());
  std::printf("state folder: %s/\n", identity.stateDirectoryURL.c_str());
  return 0;
}
