#pragma once

// The handoff views drawn offscreen over a model on a loopback broker double: the broker lists one linked
// app and the agent keys a test gives, a launcher accepts the handoff check, and the profile store in the
// test's home holds the key of the agent "hermes" (never of any other).
#include "app/model/AppModel.h"
#include "support/JSON.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "vault/LocalAgentProfileStore.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::test {

// A report of a handoff check of `profile` with one broker step per entry of `steps`, passed or not.
inline AgentHandoffVerificationReport handoffReport(const std::string& profile, const std::vector<bool>& steps) {
  AgentHandoffVerificationReport report;
  report.profile = profile;
  report.brokerURL = "http://127.0.0.1:47382";
  report.wrapperCommand = "/opt/orvane/Service/script/orv-mcp-launch.sh";
  report.profilePath = "/home/al/.orvane-dev/state/agent-keys/" + profile + ".key";
  report.checkedAt = std::chrono::system_clock::now();
  for (const bool ok : steps) {
    report.steps.push_back(
        {AgentHandoffVerificationStep::Kind::brokerHealth, ok, "Broker", ok ? "Healthy" : "No answer"});
  }
  return report;
}

class HandoffOnBroker : public ModelWithBroker {
 protected:
  // The key stored under "hermes-tolve-orv"; it must never reach the clipboard.
  static constexpr const char* kStoredKey = "orv_mk_0123456789abcdef";

  void SetUp() override {
    using namespace std::chrono_literals;
    ModelWithBroker::SetUp();
    fakes.handoffVerifier = {.launcherLimit = 2000ms, .terminationGrace = 500ms};
    const std::filesystem::path launcher = fakes.identity.serviceRootURL / "script" / "orv-mcp-launch.sh";
    writeFile(launcher, "#!/bin/sh\necho '{\"present\":true,\"brokerAccepted\":true}'\n");
    std::filesystem::permissions(launcher, std::filesystem::perms(0755));
    LocalAgentProfileStore(stateDirectory(), *fakes.keyBackend).storeOrvane(kStoredKey, "hermes-tolve-orv");
    broker.answer("GET /v1/connections", 200,
                  JSON{{"connections",
                        {{{"connectorId", "github"},
                          {"accountId", "work"},
                          {"authType", "api_key"},
                          {"source", "operator"},
                          {"status", "connected"},
                          {"linkedAt", "2026-12-01T10:00:00Z"},
                          {"updatedAt", "2026-12-01T10:00:00Z"}}}}}
                      .dump());
  }

  // An active key of `agentId` named `name`, allowed `apps` apps.
  static MasterKeySummary agentKey(std::string id, std::string agentId, std::string name, size_t apps = 1) {
    MasterKeySummary record = key(std::move(id), "active", std::move(agentId));
    record.name = std::move(name);
    record.createdAt = "2026-12-01T10:00:00Z";
    for (size_t index = 0; index < apps; ++index) record.scopes.push_back("connector:app" + std::to_string(index));
    return record;
  }

  // The broker lists `keys` from now on.
  void listKeys(const std::vector<MasterKeySummary>& keys) {
    JSON list = JSON::array();
    for (const MasterKeySummary& record : keys) {
      list.push_back({{"id", record.id},
                      {"name", record.name},
                      {"agentId", record.agentId},
                      {"scopes", record.scopes},
                      {"createdAt", record.createdAt},
                      {"status", record.status}});
    }
    broker.answer("GET /v1/master-keys", 200, JSON{{"keys", list}}.dump());
  }

  // A refresh against the broker, with the service reported running.
  void refresh() {
    using namespace std::chrono_literals;
    scriptRun(serviceStatus("ready", "listening"));
    runTask(model().refresh(), 30s);
    ASSERT_TRUE(model().operatorUnlocked() && model().brokerHealthReady()) << model().statusMessage();
  }

  // Runs the event loop until `done`, for at most ten seconds.
  template <typename Predicate>
  static bool waitFor(Predicate done) {
    return test::waitThenSettle(done, 10000);
  }

  // No operation and no refresh in flight.
  bool idle() { return test::modelIdle(model()); }
};

}  // namespace orv::test
