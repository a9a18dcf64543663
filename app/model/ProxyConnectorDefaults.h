#pragma once

#include <string>

namespace orv {

// What the proxy form takes for a connector it knows: the one origin, path prefix and methods the
// service allows, where the credential goes, and the proxy mode's display name (`label`).
struct ProxyConnectorDefaults {
  std::string origin;
  std::string path;
  std::string methods;
  std::string placement;
  std::string label;

  friend bool operator==(const ProxyConnectorDefaults&, const ProxyConnectorDefaults&) = default;
};

}  // namespace orv
