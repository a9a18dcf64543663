#include "app/model/AppModel.h"

#include "app/session/OperatorSessionCalls.h"
#include "core/OperatorSessionRules.h"

#include <exception>

namespace orv {

QCoro::Task<void> AppModel::ensureOperatorSession(OperatorStatus status) {
  if (!status.enabled) co_return;
  const Alive alive(*this);
  // Before the session id or the unlock secret goes anywhere; a session is minted only at the
  // address that was checked, and kept only while the address stays.
  const uint64_t generation = brokerAddressGeneration;
  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!alive) co_return;
  if (!verified) throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);

  if (!operatorSessionID().empty()) {
    requireBrokerListenersOurs();
    const bool accepted = co_await verifyExistingOperatorSession();
    if (!alive || accepted) co_return;
  }

  std::optional<SecretBytes> found = co_await operatorBootstrapSecret(status);
  if (!alive) co_return;
  SecretBytes secret = OperatorSessionCalls::requireOperatorSecret(std::move(found), status.unlockMethod);
  if (generation != brokerAddressGeneration) {
    throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  }
  // The sealed read above may have taken a while: the listener is read again just before the mint.
  requireBrokerListenersOurs();
  OperatorSessionResponse session;
  try {
    session = co_await OperatorSessionCalls::mintOperatorSession(client, brokerURL(), std::move(secret));
  } catch (const std::exception& error) {
    if (alive && isOperatorPassphraseRequired(error)) operatorPassphraseRequired = true;
    throw;
  }
  if (!alive) co_return;
  if (generation != brokerAddressGeneration) {
    throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  }
  operatorSessionID = session.sessionId;
  operatorPassphraseRequired = false;
  statusMessage = std::string(OperatorSessionText::sessionUnlocked);
}

QCoro::Task<bool> AppModel::verifyExistingOperatorSession() {
  if (operatorSessionID().empty()) co_return false;
  const Alive alive(*this);
  const bool accepted = co_await OperatorSessionCalls::operatorSessionAccepted(
      client, brokerURL(), QString::fromStdString(operatorSessionID()));
  if (!alive) co_return false;
  if (accepted) co_return true;
  operatorSessionID = "";
  lockOperatorSurfaces(std::string(OperatorSessionText::refreshingSession));
  co_return false;
}

QCoro::Task<std::optional<SecretBytes>> AppModel::operatorBootstrapSecret(OperatorStatus status) {
  // The reader's own copy: a read in flight keeps using it, and still shares the one sealed read,
  // when the model goes away. The state directory is the script's last report, taken now.
  const OperatorBootstrapReader reader = operatorBootstrapReader;
  std::optional<SecretBytes> secret = co_await reader.operatorBootstrapSecret(
      std::move(status), localServiceStatus().stateDir, vault, legacyKeychainEnabled());
  co_return secret;
}

QCoro::Task<std::optional<SecretBytes>> AppModel::readLocalOperatorBootstrap(std::string stateDir) const {
  return operatorBootstrapReader.readLocalOperatorBootstrap(std::move(stateDir));
}

QCoro::Task<std::optional<SecretBytes>> AppModel::readSealedOperatorBootstrap(std::string stateDir) const {
  return operatorBootstrapReader.readSealedOperatorBootstrap(std::move(stateDir));
}

BrokerClient::Headers AppModel::operatorHeaders(const std::string& sessionId) {
  return OperatorSessionCalls::operatorHeaders(QString::fromStdString(sessionId));
}

bool AppModel::isInvalidOrExpiredOperatorSession(const std::exception& error) {
  return OperatorSessionCalls::isInvalidOrExpiredOperatorSession(error);
}

bool AppModel::isOperatorPassphraseRequired(const std::exception& error) {
  return OperatorSessionCalls::isOperatorPassphraseRequired(error);
}

void AppModel::lockOperatorSession() {
  operatorSessionID = "";
  // The proof and the last handoff check stay.
  emptySessionBoundLists();
  statusMessage = std::string(OperatorSessionText::sessionLocked);
}

std::string AppModel::operatorUnlockPromptMessage(const OperatorStatus& status) const {
  return std::string(orv::operatorUnlockPromptMessage(status.unlockMethod,
                                                      VaultUnlockAuth::availableMethod(*collaborators_.userPresence)));
}

bool AppModel::operatorUnlocked() const { return orv::operatorUnlocked(operatorStatus().enabled, operatorSessionID()); }

bool AppModel::operatorLocked() const { return orv::operatorLocked(operatorStatus().enabled, operatorSessionID()); }

}  // namespace orv
