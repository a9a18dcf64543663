// One refresh cycle of the model against the packaged stand-in broker on loopback, against the sum of
// the cycle's sequential stages each timed alone, a stage of parallel requests counting as its slowest
// request: the three first requests, the peer check, the session check (its own peer check and the
// session request), the seven lists and the proof. Near 1 shows that the parallel requests overlap.
// The service script's status run is not one of the stages: the model gets the record the script
// gave once, so both sides start at the broker requests.
#include "app/broker/ProofRecords.h"
#include "app/model/AppModel.h"
#include "app/service/FileSystemServicePreparation.h"
#include "app/service/LocalServiceController.h"
#include "app/service/ServiceRunLock.h"
#include "app/session/OperatorSessionCalls.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInBrokerProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace orv {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Answers every script run with the record the script gave when the broker started.
class RecordedStatus final : public LocalServiceRunner {
 public:
  explicit RecordedStatus(LocalServiceStatus status) : status_(std::move(status)) {}
  QCoro::Task<LocalServiceStatus> run(LocalServiceCommand, std::optional<double>) override { co_return status_; }
  QCoro::Task<LocalServiceStatus> resetLocalVaultState() override { co_return status_; }

 private:
  LocalServiceStatus status_;
};

// The stand-in broker started through the service script, and a model that has refreshed once
// against it (so it holds an operator session, as a model in use does).
class StandInBroker {
 public:
  StandInBroker() {
    fakes.home = home.path();
    fakes.identity = test::testIdentity(home.path(), test::closedLoopbackPort());
    const platform::BundleDescription bundle =
        platform::describeBundle(std::filesystem::path(ORV_BUILD_DIR) / "Orvane.app" / "Contents" / "MacOS" / "Orvane");
    controller = std::make_shared<LocalServiceController>(
        fakes.identity, bundle, std::make_shared<test::InMemoryPreferences>(),
        std::make_shared<FileSystemServicePreparation>(fakes.identity, bundle, home.path()));
    const LocalServiceStatus started = test::runTask(controller->run(LocalServiceCommand::install), 120s);
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = makeSystemClock();
    collaborators.localService = std::make_shared<RecordedStatus>(started);
    collaborators.portProber = makeLoopbackPortProber();
    collaborators.peerVerifier = peers;
    model = std::make_unique<AppModel>(collaborators);
    test::runTask(model->refresh(), 60s);
  }

  ~StandInBroker() {
    model.reset();
    try {
      test::runTask(controller->run(LocalServiceCommand::stop), 60s);
    } catch (...) {
    }
    if (auto lock = ServiceRunLock::read(fakes.identity.stateRootURL);
        lock && test::isStandInBroker(lock->pid, fakes.identity.serviceRootURL)) {
      ::kill(static_cast<pid_t>(lock->pid), SIGKILL);
    }
  }

  bool refreshed() const { return model->statusMessage() == "Local service checked"; }
  QUrl url() const { return model->brokerURL(); }

  test::TemporaryFolder home;
  test::AppModelFakes fakes;
  std::shared_ptr<LocalServiceController> controller;
  std::shared_ptr<BrokerPeerVerifier> peers = makeProcessBrokerPeerVerifier();
  std::unique_ptr<AppModel> model;
};

StandInBroker* broker = nullptr;

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

template <typename Record>
QCoro::Task<double> timedGet(BrokerClient client, QUrl url, QString path, BrokerClient::Headers headers = {}) {
  const SteadyClock::time_point start = SteadyClock::now();
  co_await client.get<Record>(url, path, headers);
  co_return secondsSince(start);
}

QCoro::Task<double> timedPeerCheck(BrokerPeerVerifier& peers, int port) {
  const SteadyClock::time_point start = SteadyClock::now();
  co_await peers.verifyBroker(port);
  co_return secondsSince(start);
}

QCoro::Task<double> sumOfStages(StandInBroker& stand) {
  const BrokerClient client(6);
  const QUrl url = stand.url();
  const QString session = QString::fromStdString(stand.model->operatorSessionID());
  const BrokerClient::Headers headers = OperatorSessionCalls::operatorHeaders(session);

  const double health = co_await timedGet<BrokerHealth>(client, url, QStringLiteral("/health"));
  const double posture = co_await timedGet<LocalPosture>(client, url, QStringLiteral("/v1/local-posture"));
  const double status = co_await timedGet<OperatorStatus>(client, url, QStringLiteral("/v1/operator/status"));
  const double firstRequests = std::max({health, posture, status});

  const double peerCheck = co_await timedPeerCheck(*stand.peers, url.port());

  const SteadyClock::time_point sessionStart = SteadyClock::now();
  co_await stand.peers->verifyBroker(url.port());
  co_await OperatorSessionCalls::operatorSessionAccepted(client, url, session);
  const double sessionCheck = secondsSince(sessionStart);

  const double lists[] = {
      co_await timedGet<ConnectorsResponse>(client, url, QStringLiteral("/v1/connectors"), headers),
      co_await timedGet<ApprovalsResponse>(client, url, QStringLiteral("/v1/approvals"), headers),
      co_await timedGet<ConnectionsResponse>(client, url, QStringLiteral("/v1/connections"), headers),
      co_await timedGet<MasterKeysResponse>(client, url, QStringLiteral("/v1/master-keys"), headers),
      co_await timedGet<ProxyProfilesResponse>(client, url, QStringLiteral("/v1/proxy/profiles"), headers),
      co_await timedGet<ProxyServicesResponse>(client, url, QStringLiteral("/v1/proxy/services"), headers),
      co_await timedGet<AuditResponse>(client, url, QStringLiteral("/v1/audit"), headers),
  };
  const double slowestList = *std::max_element(std::begin(lists), std::end(lists));

  const double proof = co_await timedGet<LatestProofResponse>(client, url, QStringLiteral("/v1/proof/latest"), headers);
  co_return firstRequests + peerCheck + sessionCheck + slowestList + proof;
}

void refreshCycle(benchmark::State& state) {
  for (auto _ : state) {
    const SteadyClock::time_point start = SteadyClock::now();
    test::runTask(broker->model->refresh(), 60s);
    state.SetIterationTime(secondsSince(start));
    if (!broker->refreshed()) state.SkipWithError(broker->model->statusMessage().c_str());
  }
}

void sequentialStages(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(test::runTask(sumOfStages(*broker), 60s));
}

}  // namespace
}  // namespace orv

BENCHMARK(orv::refreshCycle)->Name("refresh-cycle/ours")->UseManualTime();
BENCHMARK(orv::sequentialStages)->Name("refresh-cycle/yardstick")->UseManualTime();

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  orv::StandInBroker stand;
  if (!stand.refreshed()) {
    std::fprintf(stderr, "the first refresh against the stand-in broker ended with: %s\n",
                 stand.model->statusMessage().c_str());
    return 1;
  }
  orv::broker = &stand;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
