// The property list reader and the runtime identity decided from an Info.plist: any bytes read as a
// property list or as none, and any dictionary resolves to an identity whose port a URL can carry.

#include "core/ORVRuntimeIdentity.h"
#include "support/PropertyList.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  std::optional<PlistValue> value;
  try {
    value = readPropertyList(fuzz::text(data, size));
  } catch (const PropertyListReadError&) {
    return 0;
  }
  if (!value || !value->dictionary()) return 0;
  const ORVRuntimeIdentity identity =
      ORVRuntimeIdentity::resolve(*value->dictionary(), "/home/fuzz", std::filesystem::path("/home/fuzz/Library"));
  fuzz::require(identity.brokerPort > 0 && identity.brokerPort <= 65535, "the broker port is a TCP port");
  (void)identity.resolvedOperatorKeychainService(std::string("fuzz"));
  return 0;
}
