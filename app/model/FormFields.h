#pragma once

#include "app/model/ModelFace.h"
#include "core/ProviderAPIOrigins.h"
#include "support/SecretBytes.h"

#include <string>

namespace orv {

// Every form input of the model a user types into, in one place: the only model state a view
// writes (`model.connectAlias = text`). Each group is part of the face of its domain. A secret typed
// into a field is held as `SecretBytes` and read only through a view of its bytes.

// The connect form of one app (ConnectionsFace).
class ConnectFormFields : public virtual ModelFace {
 public:
  Field<std::string> connectAccountID{*this, "connectAccountID", "default"};
  Field<std::string> connectAlias{*this, "connectAlias", ""};
  Field<SecretBytes> connectSecret{*this, "connectSecret", {}};
  Field<std::string> connectAuthModeID{*this, "connectAuthModeID", ""};

 protected:
  ~ConnectFormFields() = default;
};

// The search texts (ConnectionsFace).
class SearchFields : public virtual ModelFace {
 public:
  Field<std::string> providerSearch{*this, "providerSearch", ""};

 protected:
  ~SearchFields() = default;
};

// The agent-key create card (AgentKeysFace).
class CreateCardFields : public virtual ModelFace {
 public:
  Field<std::string> newMasterKeyAgentID{*this, "newMasterKeyAgentID", "hermes"};
  Field<std::string> newMasterKeyName{*this, "newMasterKeyName", "Hermes Agent"};
  // Comma-separated app identifiers.
  Field<std::string> newMasterKeyConnectorIDs{*this, "newMasterKeyConnectorIDs", ""};
  Field<std::string> newMasterKeyMaxRisk{*this, "newMasterKeyMaxRisk", "medium"};

 protected:
  ~CreateCardFields() = default;
};

// The setup-profile name of the created key (AgentKeysFace).
class SetupProfileFields : public virtual ModelFace {
 public:
  Field<std::string> createdMasterKeyProfile{*this, "createdMasterKeyProfile", "hermes-tolve-orv"};

 protected:
  ~SetupProfileFields() = default;
};

// The backup passphrase and payload (VaultSessionFace).
class BackupFields : public virtual ModelFace {
 public:
  Field<SecretBytes> backupPassphrase{*this, "backupPassphrase", {}};
  Field<std::string> backupPayload{*this, "backupPayload", ""};

 protected:
  ~BackupFields() = default;
};

// The proxy profile form (ProxiesFace).
class ProxyFormFields : public virtual ModelFace {
 public:
  Field<std::string> proxyProfileName{*this, "proxyProfileName", "Hermes GitHub proxy"};
  Field<std::string> proxyAgentID{*this, "proxyAgentID", "hermes-tolve-orv"};
  Field<std::string> proxyMasterKeyID{*this, "proxyMasterKeyID", ""};
  Field<std::string> proxyConnectorID{*this, "proxyConnectorID", "github"};
  Field<std::string> proxyAccountID{*this, "proxyAccountID", "default"};
  Field<std::string> proxyAllowedOrigin{*this, "proxyAllowedOrigin", ProviderAPIOrigins::github};
  Field<std::string> proxyAllowedPath{*this, "proxyAllowedPath", "/user"};
  Field<std::string> proxyAllowedMethods{*this, "proxyAllowedMethods", "GET"};
  Field<std::string> proxyCredentialPlacement{*this, "proxyCredentialPlacement", "authorization_bearer"};

 protected:
  ~ProxyFormFields() = default;
};

}  // namespace orv
