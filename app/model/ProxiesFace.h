#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/broker/ProxyRecords.h"
#include "app/model/FormFields.h"
#include "app/model/ProxyConnectorDefaults.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The model's face for proxy services and profiles, with the proxy profile form.
class ProxiesFace : public ProxyFormFields {
 public:
  Observable<std::vector<ProxyProfileSummary>> proxyProfiles{*this, "proxyProfiles", {}};
  Observable<std::vector<ProxyServiceSummary>> proxyServices{*this, "proxyServices", {}};

  // --- Commands.
  // Fills the form from the active agent keys and the proxy-ready connections; nothing is sent. Without
  // a proxy-ready connection only the key fields change.
  virtual void applyProxyDefaults() = 0;
  // Creates a service and then a profile using it from the form, then refreshes; the form keeps its
  // values. A profile refused after its service was created leaves that service at the broker.
  virtual QCoro::Task<void> createProxyProfile() = 0;
  // Puts the shell line of a test request through `profile` on the clipboard. It holds placeholders
  // and ids, no secret.
  virtual void copyProxyRunCommand(const ProxyProfileSummary& profile) = 0;
  // Revokes one proxy profile at the broker, then refreshes.
  virtual QCoro::Task<void> revoke(ProxyProfileSummary profile) = 0;

  // --- Accessors, computed afresh on every read.
  // The profiles without a `revokedAt` (an empty one counts as revoked), in list order.
  virtual std::vector<ProxyProfileSummary> activeProxyProfiles() const = 0;
  // The connections exactly "connected" whose connector has proxy defaults, in list order.
  virtual std::vector<ConnectionSummary> proxyReadyConnections() const = 0;
  // The form's defaults for a connector id (exact match); nothing for a connector the proxy does not
  // know. Reads no model state.
  static std::optional<ProxyConnectorDefaults> proxyDefault(std::string_view connectorId);
  // The path trimmed of whitespace and newlines, "/" when that leaves nothing, with "/" put in front
  // when it does not begin with one.
  static std::string normalizedProxyPath(std::string_view path);

 protected:
  ~ProxiesFace() = default;
};

}  // namespace orv
