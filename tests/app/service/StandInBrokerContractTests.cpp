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
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInService.h"
#include "vault/OperatorBootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::runTask;

// One passphrase sets up the vault, mints the password session and unlocks the vault after a
// restart, so all three steps must use this same value.
const char* const passphrase = "correct horse battery";

// Returns the BrokerClientError the operation throws; other exceptions pass through. If nothing is
// thrown it records a non-fatal failure and returns a requestFailed error with status 0, so the
// caller's own checks on status or message fail as well.
BrokerClientError refusalOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const BrokerClientError& error) {
    return error;
  }
  ADD_FAILURE() << "no BrokerClientError";
  return BrokerClientError::requestFailed(0, "");
}

// The packaged stand-in answers every call the model makes, and each answer is decoded with the
// application's own record decoders exactly as the model decodes it: a GET through the client's
// typed get, a POST answer through decodeJSON. A member the stand-in leaves out or sends with
// another type fails the decoding, and with it the test.
class StandInBrokerContract : public ::testing::Test {
 protected:
  // Every test starts with the service installed and its broker reported as listening.
  StandInBrokerContract() { EXPECT_EQ(standIn.run(LocalServiceCommand::install).broker, "listening"); }

  template <typename T>
  T get(const QString& path) {
    // Always sends the session headers, so calls that need a session must follow a mint.
    return runTask(client.get<T>(standIn.brokerURL(), path, session()));
  }

  // Headers are explicit so a call can go out with none, as the held execute call and the password
  // mint do; a refused call surfaces as a thrown BrokerClientError.
  QByteArray post(const QString& path, JSON::object_t body, const BrokerClient::Headers& headers) {
    return runTask(client.postJSON(standIn.brokerURL(), path, std::move(body), headers));
  }

  template <typename T>
  T postDecoded(const QString& path, JSON::object_t body) {
    const QByteArray answer = post(path, std::move(body), session());
    return decodeJSON<T>(std::string_view(answer.constData(), static_cast<size_t>(answer.size())));
  }

  // Built from sessionId at call time, so a new mint takes effect on the next call.
  BrokerClient::Headers session() const { return OperatorSessionCalls::operatorHeaders(sessionId); }

  std::string vaultWord() {
    // Reads the vault state from /health without a session; an absent vault field gives an empty
    // string.
    return runTask(client.get<BrokerHealth>(standIn.brokerURL(), "/health")).vault.value_or("");
  }

  // The model's own mint: the unlock file as the model reads it, sent once for a session.
  void mintWithUnlockSecret() {
    // The unlock secret lives in the identity's state directory; without it the test cannot mint
    // and stops here.
    auto secret = OperatorBootstrap::readLocal(standIn.identity().stateDirectoryURL);
    ASSERT_TRUE(secret.has_value());
    const OperatorSessionResponse minted =
        runTask(OperatorSessionCalls::mintOperatorSession(client, standIn.brokerURL(), std::move(*secret)));
    EXPECT_FALSE(minted.expiresAt.empty());
    sessionId = QString::fromStdString(minted.sessionId);
  }

  void setUpVault() {
    // Vault setup needs the session, so mintWithUnlockSecret must run first.
    post("/v1/vault/setup", {{"passphrase", passphrase}}, session());
    EXPECT_EQ(vaultWord(), "unlocked");
  }

  test::StandInService standIn{test::closedLoopbackPort()};
  BrokerClient client{6};
  QString sessionId;
};

TEST_F(StandInBrokerContract, ServiceAndOperatorRecordsDecodeAndMatchTheLane) {
  // Health, posture and operator status are read without session headers.
  const auto health = runTask(client.get<BrokerHealth>(standIn.brokerURL(), "/health"));
  EXPECT_TRUE(health.ok);
  EXPECT_EQ(health.service, "tarnlink-broker");
  EXPECT_EQ(health.vault, "unconfigured");

  const ORVRuntimeIdentity& identity = standIn.identity();
  const auto posture = runTask(client.get<LocalPosture>(standIn.brokerURL(), "/v1/local-posture"));
  EXPECT_TRUE(posture.loopbackOnly);
  // The service runs in the development lane with file-based keychain and bootstrap modes, and its
  // posture must echo the identity it was installed with.
  EXPECT_EQ(posture.runtimeLane, "development");
  EXPECT_EQ(posture.serviceLabel, identity.serviceLabel);
  EXPECT_EQ(posture.appBundleId, identity.bundleIdentifier);
  EXPECT_EQ(posture.brokerPort, identity.brokerPort);
  EXPECT_EQ(posture.stateDir, identity.stateDirectoryURL.string());
  EXPECT_EQ(posture.keychainMode, "file");
  EXPECT_EQ(posture.operatorBootstrapMode, "file");

  const auto status = runTask(client.get<OperatorStatus>(standIn.brokerURL(), "/v1/operator/status"));
  EXPECT_TRUE(status.enabled);
  EXPECT_EQ(status.unlockMethod, "local-file");
  // activeSessions counts minted sessions: 0 here, 1 after the mint below.
  EXPECT_EQ(status.activeSessions, 0);

  mintWithUnlockSecret();
  EXPECT_TRUE(runTask(OperatorSessionCalls::operatorSessionAccepted(client, standIn.brokerURL(), sessionId)));
  EXPECT_EQ(runTask(client.get<OperatorStatus>(standIn.brokerURL(), "/v1/operator/status")).activeSessions, 1);
  const auto latest = get<LatestProofResponse>("/v1/proof/latest");
  // A proof is already available right after the mint; its first result is the audit-chain check.
  ASSERT_TRUE(latest.available && latest.proof.has_value());
  EXPECT_TRUE(latest.proof->ok);
  ASSERT_TRUE(latest.proof->results.has_value());
  EXPECT_EQ(latest.proof->results->front().name, "audit-chain");
}

TEST_F(StandInBrokerContract, TheOperatorsRoadDecodesAtEveryStep) {
  mintWithUnlockSecret();
  setUpVault();

  // The catalogue: every connector carries what the screens read, and a tool the protected-write
  // test can hold.
  const auto catalogue = get<ConnectorsResponse>("/v1/connectors").connectors;
  // Each connector must carry runtime, description and a tool preview with at least one tool whose
  // mode is not read.
  std::vector<std::string> ids;
  for (const ConnectorSummary& connector : catalogue) {
    ids.push_back(connector.id);
    EXPECT_TRUE(connector.runtime.has_value() && connector.description.has_value()) << connector.id;
    ASSERT_TRUE(connector.toolPreview.has_value()) << connector.id;
    EXPECT_TRUE(std::any_of(connector.toolPreview->begin(), connector.toolPreview->end(),
                            [](const ConnectorToolPreview& tool) { return tool.mode != "read"; }))
        << connector.id;
  }
  // Order matters: catalogue[0] is used as github below and catalogue[2] is checked as slack.
  EXPECT_EQ(ids, (std::vector<std::string>{"github", "telegram", "slack"}));
  EXPECT_EQ(catalogue[2].authDisplayLabel(), "API key + MCP");

  // Linking an account, as the connect sheet sends it, then its health.
  const ConnectorSummary& github = catalogue[0];
  // The account is linked with the connector's default auth mode; the connection then reads back
  // as connector:account.
  post("/v1/credentials/github",
       {{"token", "ghp_example"},
        {"accountId", "default"},
        {"alias", "GitHub default"},
        {"source", "mac-app"},
        {"authModeId", github.defaultAuthMode().id}},
       session());
  const auto connections = get<ConnectionsResponse>("/v1/connections").connections;
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].id(), "github:default");
  EXPECT_EQ(connections[0].status, "connected");
  const auto health = get<ConnectionHealth>("/v1/connections/github/default/health");
  EXPECT_EQ(health.status, "healthy");
  EXPECT_EQ(health.accountId, "default");

  // An agent key, answered once.
  const auto created =
      postDecoded<CreatedMasterKeyResponse>("/v1/master-keys", {{"agentId", "hermes-tolve-orv"},
                                                                {"name", "Hermes Agent"},
                                                                {"connectorIds", JSON::array({"github"})},
                                                                {"maxRisk", "medium"}});
  // The record's scopes derive from connectorIds: github becomes connector:github.
  EXPECT_FALSE(created.key.empty());
  EXPECT_EQ(created.record.scopes, std::vector<std::string>{"connector:github"});
  const auto keys = get<MasterKeysResponse>("/v1/master-keys").keys;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].id, created.record.id);
  EXPECT_EQ(keys[0].status, "active");

  // The protected-write test: no header at all, held for approval.
  post("/v1/execute",
       {{"agentId", "codex"},
        {"connectorId", "github"},
        {"toolId", "github.issue.create"},
        {"input",
         {{"title", "Mac approval smoke test"}, {"body", "This protected write should require local approval."}}}},
       {});
  // The execute call of a write tool sent without headers leaves exactly one pending approval,
  // showing its input and a request digest; approving it empties the list.
  const auto approvals = get<ApprovalsResponse>("/v1/approvals").approvals;
  ASSERT_EQ(approvals.size(), 1u);
  ASSERT_TRUE(approvals[0].displayInput.has_value());
  EXPECT_EQ(approvals[0].displayInput->at("title").debugString(), "Mac approval smoke test");
  EXPECT_TRUE(approvals[0].requestDigest.has_value());
  post(QString::fromStdString("/v1/approvals/" + approvals[0].id + "/approve"), {}, session());
  EXPECT_TRUE(get<ApprovalsResponse>("/v1/approvals").approvals.empty());

  // A proxy service and profile as the proxy form sends them; the revoked profile stays listed.
  post("/v1/proxy/services",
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
  post("/v1/proxy/profiles",
       {{"id", "pp_hermes_1"},
        {"name", "Hermes GitHub proxy"},
        {"agentId", "hermes-tolve-orv"},
        {"masterKeyId", created.record.id},
        {"serviceIds", JSON::array({"svc_github_1"})}},
       session());
  post("/v1/proxy/profiles/pp_hermes_1/revoke", {}, session());
  const auto services = get<ProxyServicesResponse>("/v1/proxy/services").services;
  ASSERT_EQ(services.size(), 1u);
  // The credential placement sent in the service form is read back unchanged.
  EXPECT_EQ(services[0].credential.placement, "authorization_bearer");
  const auto profiles = get<ProxyProfilesResponse>("/v1/proxy/profiles").profiles;
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_TRUE(profiles[0].revokedAt.has_value());

  // The kill switch pauses agent calls; the key revocation of the emergency stop still answers.
  post("/v1/killswitch", {{"enabled", true}}, session());
  // With the kill switch on, the same execute call is refused with status 423.
  const BrokerClientError paused = refusalOf([&] {
    post("/v1/execute", {{"agentId", "codex"}, {"connectorId", "github"}, {"toolId", "github.issue.create"}}, {});
  });
  EXPECT_EQ(paused.status(), 423);
  // Revoking twice must succeed both times, since post throws on any refusal; the key then reads
  // as revoked.
  post(QString::fromStdString("/v1/master-keys/" + created.record.id + "/revoke"), {}, session());
  post(QString::fromStdString("/v1/master-keys/" + created.record.id + "/revoke"), {}, session());
  EXPECT_EQ(get<MasterKeysResponse>("/v1/master-keys").keys[0].status, "revoked");

  // Backups: the export is a JSON object, which the restore takes back as it came.
  const QByteArray exported =
      post("/v1/backups/export", {{"passphrase", "backup passphrase"}, {"note", "Mac app export"}}, session());
  // The export answer is parsed as raw JSON and sent back unchanged inside the restore body.
  const JSON backup = parseJSON(std::string_view(exported.constData(), static_cast<size_t>(exported.size())));
  ASSERT_TRUE(backup.is_object());
  post("/v1/backups/restore", {{"passphrase", "backup passphrase"}, {"backup", backup}}, session());

  // The audit log: one chain in order, each event naming the hash of the one before.
  const auto events = get<AuditResponse>("/v1/audit").events;
  // After all the calls above at least ten events exist; sequences start at 1 with no gaps.
  ASSERT_GE(events.size(), 10u);
  for (size_t index = 0; index < events.size(); ++index) {
    EXPECT_EQ(events[index].sequence, static_cast<int64_t>(index + 1));
    if (index > 0) {
      EXPECT_EQ(events[index].previousHash, events[index - 1].hash);
    }
  }
  const auto latest = get<LatestProofResponse>("/v1/proof/latest");
  ASSERT_TRUE(latest.proof.has_value());
  EXPECT_TRUE(latest.proof->ok);
}

TEST_F(StandInBrokerContract, RestartLocksTheVaultWithTheTextsTheModelMatches) {
  mintWithUnlockSecret();
  setUpVault();
  // Stopping and starting the service is the restart; the broker must listen again before the
  // vault is checked.
  standIn.run(LocalServiceCommand::stop);
  ASSERT_EQ(standIn.run(LocalServiceCommand::start).broker, "listening");
  EXPECT_EQ(vaultWord(), "locked");

  // The old session is refused as expired, and the unlock secret no longer mints one.
  EXPECT_FALSE(runTask(OperatorSessionCalls::operatorSessionAccepted(client, standIn.brokerURL(), sessionId)));
  auto secret = OperatorBootstrap::readLocal(standIn.identity().stateDirectoryURL);
  ASSERT_TRUE(secret.has_value());
  const BrokerClientError required = refusalOf(
      [&] { runTask(OperatorSessionCalls::mintOperatorSession(client, standIn.brokerURL(), std::move(*secret))); });
  // The refusal of the file-based mint must be recognised as the passphrase-required case.
  EXPECT_TRUE(OperatorSessionCalls::isOperatorPassphraseRequired(required)) << required.what();

  // The password unlock: mint with the password, then unlock the vault with that session.
  const BrokerClientError wrong = refusalOf([&] {
    // The password mint goes out without session headers; a wrong passphrase gives 401 with this
    // exact message.
    post("/v1/operator/session", {{"label", "mac-app-vault-unlock"}, {"passphrase", "not the password"}}, {});
  });
  EXPECT_EQ(wrong.status(), 401);
  EXPECT_EQ(wrong.message(), "Invalid local operator passphrase");
  const QByteArray minted =
      post("/v1/operator/session", {{"label", "mac-app-vault-unlock"}, {"passphrase", passphrase}}, {});
  // The password session replaces the expired one for the unlock and the catalogue read.
  sessionId = QString::fromStdString(
      decodeJSON<OperatorSessionResponse>(std::string_view(minted.constData(), static_cast<size_t>(minted.size())))
          .sessionId);
  post("/v1/vault/unlock", {{"passphrase", passphrase}}, session());
  EXPECT_EQ(vaultWord(), "unlocked");
  // All three connectors are back once the vault is unlocked.
  EXPECT_EQ(get<ConnectorsResponse>("/v1/connectors").connectors.size(), 3u);
}

}  // namespace
}  // namespace orv
