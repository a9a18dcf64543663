/*
 * Serves canned broker answers over a loopback HTTP server and builds the broker records that
 * tests compare against the model. Tests register a status and body for each "METHOD /path"
 * string. The server's handler looks that string up under a mutex it shares with every setter, so
 * answers may change while requests arrive. A route can be held back, which parks its handler
 * threads on a condition variable until `release` or destruction. The lookup runs only after that
 * wait, so a held request gets whatever answer is registered when it is let go. What was actually
 * sent is read back from the server's own request record.
 */
#pragma once

// A loopback broker double answering by path, and the broker records the model tests compare.
#include "app/broker/ApprovalRecords.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/ProofRecords.h"
#include "app/broker/ServiceRecords.h"
#include "core/ORVRuntimeIdentity.h"
#include "support/JSON.h"
#include "tests/support/LoopbackHttpServer.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

class BrokerDouble {
 public:
  BrokerDouble() {
    server_.setHandler([this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      // Keys on `request.path`, while `routes()` and `count()` build their strings from the
      // recorded target.
      const std::string route = request.method + " " + request.path;
      // The wait gives up `mutex_` while parked, so `answer`, `holdBack` and `release` stay
      // callable from the test thread. `closing_` frees a parked handler whatever `heldBack_`
      // holds.
      released_.wait(lock, [&] { return closing_ || !heldBack_.contains(route); });
      const auto answer = answers_.find(route);
      // A route nobody registered gets a 404 with no body.
      if (answer == answers_.end()) {
        response.status = 404;
        return;
      }
      response.status = answer->second.first;
      response.set_content(answer->second.second, "application/json");
    });
  }

  // Lets every request still held back go, so the server can stop.
  ~BrokerDouble() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    // Notifying after the lock is dropped lets woken handlers take it at once. `server_` is the
    // last member, so it is destroyed right after this body, while the mutex and condition
    // variable are still there for any handler that is finishing.
    released_.notify_all();
  }
  BrokerDouble(const BrokerDouble&) = delete;
  BrokerDouble& operator=(const BrokerDouble&) = delete;

  int port() const { return server_.port(); }

  // Requests to `route` ("METHOD /path") are received and recorded but not answered until `release`.
  void holdBack(const std::string& route) {
    const std::lock_guard lock(mutex_);
    heldBack_.insert(route);
  }
  // Answers the held requests to `route` with what `answer` set for it by then.
  void release(const std::string& route) {
    {
      const std::lock_guard lock(mutex_);
      // Erasing a route that was never held does nothing. `notify_all` wakes every parked handler,
      // and each one rechecks only its own route.
      heldBack_.erase(route);
    }
    released_.notify_all();
  }

  // `route` is "GET /path" or "POST /path".
  void answer(const std::string& route, int status, std::string body) {
    const std::lock_guard lock(mutex_);
    // A later call for the same route replaces the earlier status and body.
    answers_[route] = {status, std::move(body)};
  }

  // A healthy system broker of `identity`'s lane that requires no session and lists one connector.
  void answerHealthy(const ORVRuntimeIdentity& identity) {
    answer("GET /health", 200, R"({"ok":true,"service":"tarnlink-broker","vault":"unlocked"})");
    // The posture is built from the identity passed in, so lane, label, port and directories all
    // agree with it.
    answer("GET /v1/local-posture", 200, matchingPosture(identity));
    // Reports the operator feature as disabled, which is what "requires no session" above rests
    // on.
    answer("GET /v1/operator/status", 200, operatorStatus(false, "local-file"));
    answer(
        "GET /v1/connectors", 200,
        R"({"connectors":[{"id":"github","displayName":"GitHub","status":"ready","tools":3,"authType":"api_key"}]})");
    answer("GET /v1/approvals", 200, R"({"approvals":[]})");
    answer("GET /v1/connections", 200, R"({"connections":[]})");
    answer("GET /v1/master-keys", 200, R"({"keys":[]})");
    answer("GET /v1/proxy/profiles", 200, R"({"profiles":[]})");
    answer("GET /v1/proxy/services", 200, R"({"services":[]})");
    answer("GET /v1/audit", 200, R"({"events":[]})");
    answer("GET /v1/proof/latest", 200, R"({"available":true,"artifact":"proof-1.json"})");
    // A client that asks for a session anyway still gets one, with a fixed id.
    answer("POST /v1/operator/session", 200, R"({"sessionId":"minted-session","expiresAt":"2026-12-14T12:00:00Z"})");
  }

  // The broker lists `approvals` from now on.
  void answerApprovals(const std::vector<ApprovalSummary>& approvals) {
    // Replaces whatever approvals answer was set before. An empty vector gives `{"approvals":[]}`,
    // the same as `answerHealthy`.
    JSON list = JSON::array();
    for (const ApprovalSummary& a : approvals) {
      list.push_back({{"id", a.id},
                      {"agentId", a.agentId},
                      {"connectorId", a.connectorId},
                      {"toolId", a.toolId},
                      {"risk", a.risk},
                      {"expiresAt", a.expiresAt}});
    }
    answer("GET /v1/approvals", 200, JSON{{"approvals", list}}.dump());
  }

  static std::string operatorStatus(bool enabled, const std::string& unlockMethod) {
    // Built by concatenation. For example, `operatorStatus(true, "x")` gives
    // `{"enabled":true,"activeSessions":0,"sessionTtlSeconds":3600,"unlockMethod":"x"}`.
    return std::string(R"({"enabled":)") + (enabled ? "true" : "false") +
           R"(,"activeSessions":0,"sessionTtlSeconds":3600,"unlockMethod":")" + unlockMethod + R"("})";
  }

  // The `keychainMode` parameter lets a test change that one field while every other field still
  // matches the identity.
  static std::string matchingPosture(const ORVRuntimeIdentity& identity, const std::string& keychainMode = "file") {
    const JSON posture{
        {"loopbackOnly", true},
        {"runtimeLane", std::string(identity.lane.rawValue())},
        {"serviceLabel", identity.serviceLabel},
        {"appBundleId", identity.bundleIdentifier},
        {"brokerPort", identity.brokerPort},
        {"stateDir", identity.stateDirectoryURL.string()},
        {"profileStoreDir", identity.profileStoreURL.string()},
        {"logDir", identity.logDirectoryURL.string()},
        {"applicationSupportRoot", identity.applicationSupportRootURL.string()},
        {"keychainMode", keychainMode},
        {"operatorBootstrapMode", "file"},
        {"buildId", "build-7"},
        {"buildChannel", "dev"},
        {"serviceRoot", identity.serviceRootURL.string()},
    };
    return posture.dump();
  }

  std::vector<LoopbackHttpServer::RecordedRequest> requests() const { return server_.requests(); }

  // "METHOD target" of every request from the `from`-th on, in the order they came.
  std::vector<std::string> routes(size_t from = 0) const {
    std::vector<std::string> sent;
    const auto recorded = requests();
    // Starting at `from` lets a test look only at what was sent after an earlier snapshot of
    // `requests().size()`.
    for (size_t i = from; i < recorded.size(); ++i) sent.push_back(recorded[i].method + " " + recorded[i].target);
    return sent;
  }

  size_t count(const std::string& route) const {
    size_t found = 0;
    // Each comparison adds 0 or 1. Held requests are counted too, since they are recorded on
    // arrival.
    for (const auto& request : requests()) found += request.method + " " + request.target == route;
    return found;
  }

 private:
  // Guards `heldBack_`, `closing_` and `answers_` between the test thread and the server's handler
  // threads.
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> heldBack_;
  bool closing_ = false;
  std::map<std::string, std::pair<int, std::string>> answers_;
  // Declared last so that it is destroyed before the mutex and condition variable its handler
  // uses.
  LoopbackHttpServer server_;
};

inline BrokerHealth healthRecord(bool ok, std::optional<std::string> service, std::optional<std::string> error,
                                 std::optional<std::string> vault) {
  return BrokerHealth{.ok = ok, .service = std::move(service), .error = std::move(error), .vault = std::move(vault)};
}

inline bool sameHealth(const BrokerHealth& a, const BrokerHealth& b) {
  // Compares exactly the four fields that `healthRecord` sets.
  return a.ok == b.ok && a.service == b.service && a.error == b.error && a.vault == b.vault;
}

// The posture the model holds when it knows nothing of the broker.
inline bool isEmptyPosture(const LocalPosture& posture) {
  // Tests only these six fields, and each must be false or unset.
  return !posture.loopbackOnly && !posture.runtimeLane && !posture.stateDir && !posture.buildId &&
         !posture.serviceRoot && !posture.keychainMode;
}

// Every other `OperatorStatus` field keeps its default.
inline OperatorStatus operatorStatusRecord(bool enabled, std::string unlockMethod) {
  OperatorStatus status;
  status.enabled = enabled;
  status.unlockMethod = std::move(unlockMethod);
  return status;
}

inline ConnectorSummary connectorRecord(std::string id) {
  ConnectorSummary connector;
  connector.id = std::move(id);
  return connector;
}

inline LatestProofResponse proofRecord(std::string artifact) {
  LatestProofResponse proof;
  // Marked available, like the proof answer that `answerHealthy` gives for "proof-1.json".
  proof.available = true;
  proof.artifact = std::move(artifact);
  return proof;
}

}  // namespace orv::test
