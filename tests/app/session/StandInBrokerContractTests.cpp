#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ApprovalRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/BrokerClient.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/ProofRecords.h"
#include "app/broker/ProxyRecords.h"
#include "app/broker/ServiceRecords.h"
#include "app/session/OperatorSessionCalls.h"
#include "support/JSON.h"
#include "tests/support/BrokerRefusal.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInService.h"
#include "vault/OperatorBootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

using test::refusalOf;
using test::runTask;

// Used to set up the vault and, after a restart, to mint a passphrase session and unlock.
const char* const passphrase = "correct horse battery";

// The packaged stand-in answers every call the model makes, and each answer is decoded with the
// application's own record decoders exactly as the model decodes it: a GET through the client's
// typed get, a POST answer through decodeJSON. A member the stand-in leaves out or sends with
// another type fails the decoding, and with it the test.
class StandInBrokerContract : public ::testing::Test {
 protected:
  // Every test starts from an installed broker that is already listening.
  StandInBrokerContract() { EXPECT_EQ(standIn.run(LocalServiceCommand::install).broker, "listening"); }

  template <typename T>
  T get(const QString& path) {
    // Each typed get sends the current session header; before a mint the id is empty and no header
    // is sent.
    return runTask(client.get<T>(standIn.brokerURL(), path, session()));
  }

  // Returns the raw answer bytes so callers can ignore, decode or parse them; a refused status is
  // thrown by the client, which refusalOf depends on.
  QByteArray post(const QString& path, JSON::object_t body, const BrokerClient::Headers& headers) {
    return runTask(client.postJSON(standIn.brokerURL(), path, std::move(body), headers));
  }

  template <typename T>
  T postDecoded(const QString& path, JSON::object_t body) {
    const QByteArray answer = post(path, std::move(body), session());
    return decodeJSON<T>(std::string_view(answer.constData(), static_cast<size_t>(answer.size())));
  }

  BrokerClient::Headers session() const { return OperatorSessionCalls::operatorHeaders(sessionId); }

  // The health answer's vault state word, or empty when the broker leaves it out.
  std::string vaultWord() {
    return runTask(client.get<BrokerHealth>(standIn.brokerURL(), u"/health"_s)).vault.value_or("");
  }

  // The model's own mint: the unlock file as the model reads it, sent once for a session.
  void mintWithUnlockSecret() {
    // Reads the unlock secret that the install left in the identity's state directory, the same
    // way the application reads it.
    auto secret = OperatorBootstrap::readLocal(standIn.identity().stateDirectoryURL);
    ASSERT_TRUE(secret.has_value());
    const OperatorSessionResponse minted =
        runTask(OperatorSessionCalls::mintOperatorSession(client, standIn.brokerURL(), std::move(*secret)));
    // A minted session must come with a non-empty expiry.
    EXPECT_FALSE(minted.expiresAt.empty());
    sessionId = QString::fromStdString(minted.sessionId);
  }

  void setUpVault() {
    // Setup through the operator session leaves the vault unlocked at once, with no separate
    // unlock call.
    post(u"/v1/vault/setup"_s, {{"passphrase", passphrase}}, session());
    EXPECT_EQ(vaultWord(), "unlocked");
  }

  test::StandInService standIn{test::closedLoopbackPort()};
  BrokerClient client{6};
  QString sessionId;
};

TEST_F(StandInBrokerContract, ServiceAndOperatorRecordsDecodeAndMatchTheLane) {
  const auto health = runTask(client.get<BrokerHealth>(standIn.brokerURL(), u"/health"_s));
  EXPECT_TRUE(health.ok);
  EXPECT_EQ(health.service, "tarnlink-broker");
  // A fresh install has no vault configured yet.
  EXPECT_EQ(health.vault, "unconfigured");

  const ORVRuntimeIdentity& identity = standIn.identity();
  const auto posture = runTask(client.get<LocalPosture>(standIn.brokerURL(), u"/v1/local-posture"_s));
  EXPECT_TRUE(posture.loopbackOnly);
  EXPECT_EQ(posture.runtimeLane, "development");
  EXPECT_EQ(posture.serviceLabel, identity.serviceLabel);
  EXPECT_EQ(posture.appBundleId, identity.bundleIdentifier);
  EXPECT_EQ(posture.brokerPort, identity.brokerPort);
  EXPECT_EQ(posture.stateDir, identity.stateDirectoryURL.string());
  // Both modes are file, matching the local-file unlock method that the operator status reports
  // next.
  EXPECT_EQ(posture.keychainMode, "file");
  EXPECT_EQ(posture.operatorBootstrapMode, "file");

  const auto status = runTask(client.get<OperatorStatus>(standIn.brokerURL(), u"/v1/operator/status"_s));
  EXPECT_TRUE(status.enabled);
  EXPECT_EQ(status.unlockMethod, "local-file");
  EXPECT_EQ(status.activeSessions, 0);

  mintWithUnlockSecret();
  // The minted session is accepted, and the active session count goes from zero to one.
  EXPECT_TRUE(runTask(OperatorSessionCalls::operatorSessionAccepted(client, standIn.brokerURL(), sessionId)));
  EXPECT_EQ(runTask(client.get<OperatorStatus>(standIn.brokerURL(), u"/v1/operator/status"_s)).activeSessions, 1);
  const auto latest = get<LatestProofResponse>(u"/v1/proof/latest"_s);
  ASSERT_TRUE(latest.available && latest.proof.has_value());
  EXPECT_TRUE(latest.proof->ok);
  ASSERT_TRUE(latest.proof->results.has_value());
  // The first proof result is the audit-chain check.
  EXPECT_EQ(latest.proof->results->front().name, "audit-chain");
}

TEST_F(StandInBrokerContract, TheOperatorsRoadDecodesAtEveryStep) {
  mintWithUnlockSecret();
  setUpVault();

  // The catalogue: every connector carries what the screens read, and a tool the protected-write
  // test can hold.
  const auto catalogue = get<ConnectorsResponse>(u"/v1/connectors"_s).connectors;
  std::vector<std::string> ids;
  for (const ConnectorSummary& connector : catalogue) {
    ids.push_back(connector.id);
    // Each connector must carry runtime, description and a tool preview with at least one tool
    // that is not read-only, so that the protected-write step below has a tool to hold.
    EXPECT_TRUE(connector.runtime.has_value() && connector.description.has_value()) << connector.id;
    ASSERT_TRUE(connector.toolPreview.has_value()) << connector.id;
    EXPECT_TRUE(std::any_of(connector.toolPreview->begin(), connector.toolPreview->end(),
                            [](const ConnectorToolPreview& tool) { return tool.mode != "read"; }))
        << connector.id;
  }
  // The catalogue order is fixed, and the third connector's auth label combines both of its auth
  // kinds.
  EXPECT_EQ(ids, (std::vector<std::string>{"github", "telegram", "slack"}));
  EXPECT_EQ(catalogue[2].authDisplayLabel(), "API key + MCP");

  // Linking an account, as the connect sheet sends it, then its health.
  const ConnectorSummary& github = catalogue[0];
  // Linked with the first connector's default auth mode; the connection id joins connector and
  // account with a colon.
  post(u"/v1/credentials/github"_s,
       {{"token", "ghp_example"},
        {"accountId", "default"},
        {"alias", "GitHub default"},
        {"source", "mac-app"},
        {"authModeId", github.defaultAuthMode().id}},
       session());
  const auto connections = get<ConnectionsResponse>(u"/v1/connections"_s).connections;
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].id(), "github:default");
  EXPECT_EQ(connections[0].status, "connected");
  const auto health = get<ConnectionHealth>(u"/v1/connections/github/default/health"_s);
  EXPECT_EQ(health.status, "healthy");
  EXPECT_EQ(health.accountId, "default");

  // An agent key, answered once.
  const auto created =
      postDecoded<CreatedMasterKeyResponse>(u"/v1/master-keys"_s, {{"agentId", "hermes-tolve-orv"},
                                                                   {"name", "Hermes Agent"},
                                                                   {"connectorIds", JSON::array({"github"})},
                                                                   {"maxRisk", "medium"}});
  // The plain key appears only in this creation answer, and the scopes come from connectorIds as
  // connector:<id>; the later list matches the record by id.
  EXPECT_FALSE(created.key.empty());
  EXPECT_EQ(created.record.scopes, std::vector<std::string>{"connector:github"});
  const auto keys = get<MasterKeysResponse>(u"/v1/master-keys"_s).keys;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].id, created.record.id);
  EXPECT_EQ(keys[0].status, "active");

  // The protected-write test: no header at all, held for approval.
  post(u"/v1/execute"_s,
       {{"agentId", "codex"},
        {"connectorId", "github"},
        {"toolId", "github.issue.create"},
        {"input",
         {{"title", "Mac approval smoke test"}, {"body", "This protected write should require local approval."}}}},
       {});
  // The execute call above carried no headers at all, yet it was held rather than refused, leaving
  // one pending approval whose display input and digest the approval sheet reads.
  const auto approvals = get<ApprovalsResponse>(u"/v1/approvals"_s).approvals;
  ASSERT_EQ(approvals.size(), 1u);
  ASSERT_TRUE(approvals[0].displayInput.has_value());
  EXPECT_EQ(approvals[0].displayInput->at("title").debugString(), "Mac approval smoke test");
  EXPECT_TRUE(approvals[0].requestDigest.has_value());
  // Approving with the session empties the pending list.
  post(QString::fromStdString("/v1/approvals/" + approvals[0].id + "/approve"), {}, session());
  EXPECT_TRUE(get<ApprovalsResponse>(u"/v1/approvals"_s).approvals.empty());

  // A proxy service and profile as the proxy form sends them; the revoked profile stays listed.
  post(u"/v1/proxy/services"_s,
       {{"id", "svc_github_1"},
        {"displayName", "Hermes GitHub proxy"},
        {"connectorId", "github"},
        {"accountId", "default"},
        {"allowedOrigins", JSON::array({"https://api.github.com"})},
        {"allowedMethods", JSON::array({"GET"})},
        {"allowedPathPrefixes", JSON::array({"/user"})},
        {"risk", "low"},
        {"credential", {{"placement", "authorization_bearer"}}}},
       session());
  post(u"/v1/proxy/profiles"_s,
       {{"id", "pp_hermes_1"},
        {"name", "Hermes GitHub proxy"},
        {"agentId", "hermes-tolve-orv"},
        {"masterKeyId", created.record.id},
        {"serviceIds", JSON::array({"svc_github_1"})}},
       session());
  // A revoked profile stays listed and is marked by revokedAt.
  post(u"/v1/proxy/profiles/pp_hermes_1/revoke"_s, {}, session());
  const auto services = get<ProxyServicesResponse>(u"/v1/proxy/services"_s).services;
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].credential.placement, "authorization_bearer");
  const auto profiles = get<ProxyProfilesResponse>(u"/v1/proxy/profiles"_s).profiles;
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_TRUE(profiles[0].revokedAt.has_value());

  // The kill switch pauses agent calls; the key revocation of the emergency stop still answers.
  post(u"/v1/killswitch"_s, {{"enabled", true}}, session());
  // With the kill switch on, an agent execute is refused with 423, while session-guarded calls
  // such as the key revocation still succeed.
  const BrokerClientError paused = refusalOf([&] {
    post(u"/v1/execute"_s, {{"agentId", "codex"}, {"connectorId", "github"}, {"toolId", "github.issue.create"}}, {});
  });
  EXPECT_EQ(paused.status(), 423);
  // Revoking the same key twice is accepted both times, since a refusal would throw, and the key
  // is then listed as revoked.
  post(QString::fromStdString("/v1/master-keys/" + created.record.id + "/revoke"), {}, session());
  post(QString::fromStdString("/v1/master-keys/" + created.record.id + "/revoke"), {}, session());
  EXPECT_EQ(get<MasterKeysResponse>(u"/v1/master-keys"_s).keys[0].status, "revoked");

  // Backups: the export is a JSON object, which the restore takes back as it came.
  const QByteArray exported =
      post(u"/v1/backups/export"_s, {{"passphrase", "backup passphrase"}, {"note", "Mac app export"}}, session());
  // The export answer is parsed as is and sent back unchanged as the restore's backup member.
  const JSON backup = parseJSON(std::string_view(exported.constData(), static_cast<size_t>(exported.size())));
  ASSERT_TRUE(backup.is_object());
  post(u"/v1/backups/restore"_s, {{"passphrase", "backup passphrase"}, {"backup", backup}}, session());

  // The audit log: one chain in order, each event naming the hash of the one before.
  const auto events = get<AuditResponse>(u"/v1/audit"_s).events;
  // The steps above have written at least ten events; sequences start at one with no gaps, and
  // each previousHash equals the hash of the event before.
  ASSERT_GE(events.size(), 10u);
  for (size_t index = 0; index < events.size(); ++index) {
    EXPECT_EQ(events[index].sequence, static_cast<int64_t>(index + 1));
    if (index > 0) {
      EXPECT_EQ(events[index].previousHash, events[index - 1].hash);
    }
  }
  // The proof still passes after all of these changes and the restore.
  const auto latest = get<LatestProofResponse>(u"/v1/proof/latest"_s);
  ASSERT_TRUE(latest.proof.has_value());
  EXPECT_TRUE(latest.proof->ok);
}

TEST_F(StandInBrokerContract, RestartLocksTheVaultWithTheTextsTheModelMatches) {
  mintWithUnlockSecret();
  setUpVault();
  // A stop followed by a start is a restart, and the vault comes back locked.
  standIn.run(LocalServiceCommand::stop);
  ASSERT_EQ(standIn.run(LocalServiceCommand::start).broker, "listening");
  EXPECT_EQ(vaultWord(), "locked");

  // The old session is refused as expired, and the unlock secret no longer mints one.
  EXPECT_FALSE(runTask(OperatorSessionCalls::operatorSessionAccepted(client, standIn.brokerURL(), sessionId)));
  auto secret = OperatorBootstrap::readLocal(standIn.identity().stateDirectoryURL);
  ASSERT_TRUE(secret.has_value());
  // With the vault locked the unlock file mints no session, and the refusal is the
  // passphrase-required one that the helper recognises.
  const BrokerClientError required = refusalOf(
      [&] { runTask(OperatorSessionCalls::mintOperatorSession(client, standIn.brokerURL(), std::move(*secret))); });
  EXPECT_TRUE(OperatorSessionCalls::isOperatorPassphraseRequired(required)) << required.what();

  // The password unlock: mint with the password, then unlock the vault with that session.
  const BrokerClientError wrong = refusalOf([&] {
    // A passphrase mint sends no session header; a wrong passphrase is refused with 401 and this
    // exact text.
    post(u"/v1/operator/session"_s, {{"label", "mac-app-vault-unlock"}, {"passphrase", "not the password"}}, {});
  });
  EXPECT_EQ(wrong.status(), 401);
  EXPECT_EQ(wrong.message(), "Invalid local operator passphrase");
  const QByteArray minted =
      post(u"/v1/operator/session"_s, {{"label", "mac-app-vault-unlock"}, {"passphrase", passphrase}}, {});
  sessionId = QString::fromStdString(
      decodeJSON<OperatorSessionResponse>(std::string_view(minted.constData(), static_cast<size_t>(minted.size())))
          .sessionId);
  // The passphrase session unlocks the vault, after which the catalogue's three connectors are
  // served again.
  post(u"/v1/vault/unlock"_s, {{"passphrase", passphrase}}, session());
  EXPECT_EQ(vaultWord(), "unlocked");
  EXPECT_EQ(get<ConnectorsResponse>(u"/v1/connectors"_s).connectors.size(), 3u);
}

}  // namespace
}  // namespace orv
