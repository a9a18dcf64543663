#pragma once

#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "support/SecretBytes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <string_view>

// The operator session's broker calls and refusals, apart from the model state they feed. The
// model checks the broker's identity before any of these calls: they send a session id or the
// unlock secret to whatever answers at the URL.
namespace orv::OperatorSessionCalls {

// The session headers for a session id: none without one, else "x-orv-operator-session" = the id.
BrokerClient::Headers operatorHeaders(const QString& sessionId);

// The one header "x-orv-operator-bootstrap" carrying the unlock secret.
BrokerClient::Headers operatorBootstrapHeaders(const SecretBytes& secret);

// POST "/v1/operator/session" with the body {"label": "mac-app"} and the unlock secret in the one
// header "x-orv-operator-bootstrap". Returns the decoded answer; the client's errors and a decoding
// error pass through unchanged (see `isOperatorPassphraseRequired`).
QCoro::Task<OperatorSessionResponse> mintOperatorSession(BrokerClient client, QUrl brokerURL, SecretBytes secret);

// GET "/v1/connectors" with the session header: true when the broker still accepts the session,
// false when it refuses it as invalid or expired (the caller then drops it); any other failure is
// thrown unchanged. The decoded catalogue is dropped.
QCoro::Task<bool> operatorSessionAccepted(BrokerClient client, QUrl brokerURL, QString sessionId);

// Whether an error is the broker's 401 refusal of that kind (BrokerClientError only).
bool isInvalidOrExpiredOperatorSession(const std::exception& error);
bool isOperatorPassphraseRequired(const std::exception& error);

// The session code's own refusal: BrokerClientError 401 with `message`, handled by callers like
// the broker's answers.
BrokerClientError operatorRefusal(std::string_view message);

// The secret when one was found, else the refusal text of the unlock method (thrown).
SecretBytes requireOperatorSecret(std::optional<SecretBytes> secret, std::string_view unlockMethod);

}  // namespace orv::OperatorSessionCalls
