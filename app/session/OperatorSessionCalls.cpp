/*
 * Implements the broker calls behind an operator session: building the session or bootstrap
 * headers, minting a session with the unlock secret, and checking whether a session id is still
 * accepted. Refusals are classified by downcasting a std::exception to BrokerClientError and
 * passing its status and message to the core rules in namespace orv. operatorRefusal and
 * requireOperatorSecret throw local failures as that same error type, so callers classify them the
 * same way. The coroutines take the client, URL and secret by value, so copies live in the
 * coroutine frame across each co_await.
 */
#include "app/session/OperatorSessionCalls.h"
#include "support/JSON.h"

#include "app/broker/ConnectorRecords.h"
#include "core/OperatorSessionRules.h"
#include "vault/OperatorBootstrap.h"

namespace orv::OperatorSessionCalls {

namespace {

// Passes the size explicitly, so the view need not be null-terminated.
QString qString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Null for any other exception type; the classifiers below treat null as "not this refusal".
const BrokerClientError* brokerRefusal(const std::exception& error) {
  return dynamic_cast<const BrokerClientError*>(&error);
}

}  // namespace

BrokerClient::Headers operatorHeaders(const QString& sessionId) {
  // An empty id sends the request with no session header at all, rather than with an empty one.
  if (sessionId.isEmpty()) return {};
  return {{qString(operatorSessionHeader), sessionId}};
}

BrokerClient::Headers operatorBootstrapHeaders(const SecretBytes& secret) {
  return {{qString(operatorBootstrapHeader), qString(OperatorBootstrap::text(secret))}};
}

QCoro::Task<OperatorSessionResponse> mintOperatorSession(BrokerClient client, QUrl brokerURL, SecretBytes secret) {
  BrokerClient::Headers headers = operatorBootstrapHeaders(secret);
  JSON::object_t body{{"label", std::string(operatorSessionLabel)}};
  const QByteArray answer =
      co_await client.postJSON(brokerURL, QStringLiteral("/v1/operator/session"), std::move(body), std::move(headers));
  // A body that fails to decode throws out of the task; nothing here catches it.
  co_return decodeJSON<OperatorSessionResponse>(
      std::string_view(answer.constData(), static_cast<size_t>(answer.size())));
}

QCoro::Task<bool> operatorSessionAccepted(BrokerClient client, QUrl brokerURL, QString sessionId) {
  try {
    const BrokerClient::Headers headers = operatorHeaders(sessionId);
    co_await client.get<ConnectorsResponse>(brokerURL, QStringLiteral("/v1/connectors"), headers);
    co_return true;
  } catch (const BrokerClientError& error) {
    // Only this one refusal becomes `false`; other broker errors are rethrown, and exceptions of
    // other types are never caught here.
    if (!isInvalidOrExpiredOperatorSession(error)) throw;
  }
  co_return false;
}

bool isInvalidOrExpiredOperatorSession(const std::exception& error) {
  const BrokerClientError* refusal = brokerRefusal(error);
  // The `orv::` qualifier selects the core overload taking status and message; unqualified, this
  // would call itself.
  return refusal && orv::isInvalidOrExpiredOperatorSession(refusal->status(), refusal->message());
}

bool isOperatorPassphraseRequired(const std::exception& error) {
  const BrokerClientError* refusal = brokerRefusal(error);
  return refusal && orv::isOperatorPassphraseRequired(refusal->status(), refusal->message());
}

BrokerClientError operatorRefusal(std::string_view message) {
  return BrokerClientError::requestFailed(operatorSessionRefusedStatus, std::string(message));
}

SecretBytes requireOperatorSecret(std::optional<SecretBytes> secret, std::string_view unlockMethod) {
  // An empty secret is refused like a missing one; otherwise the secret is moved out of the
  // by-value optional.
  if (!secret || secret->empty()) throw operatorRefusal(missingOperatorSecretMessage(unlockMethod));
  return std::move(*secret);
}

}  // namespace orv::OperatorSessionCalls
