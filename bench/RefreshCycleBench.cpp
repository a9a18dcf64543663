// One refresh cycle of the model against the packaged stand-in broker on loopback, the service
// script's status run included, against its floor: one bare start of the bundle's node (what the
// status run cannot do without) plus the sum of the cycle's sequential stages each timed alone, a stage
// of parallel requests counting as its slowest request: the three first requests, the peer check, the
// session check (its own peer check and the session request), the seven lists and the proof.
// The broker answers each request after a fixed delay (BrokerLatency.cjs), as a broker that reads its
// vault does, so requests made one after another that should overlap show in the figure.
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
#include <spawn.h>
#include <sys/wait.h>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

extern char** environ;

namespace orv {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The real script runs, timed, so that the figure can tell the script's share from the requests'.
class TimedScriptRuns final : public LocalServiceRunner {
 public:
  explicit TimedScriptRuns(std::shared_ptr<LocalServiceRunner> runner) : runner_(std::move(runner)) {}
  QCoro::Task<LocalServiceStatus> run(LocalServiceCommand command, std::optional<double> timeoutSeconds) override {
    const SteadyClock::time_point start = SteadyClock::now();
    LocalServiceStatus status = co_await runner_->run(command, timeoutSeconds);
    seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    co_return status;
  }
  QCoro::Task<LocalServiceStatus> resetLocalVaultState() override { return runner_->resetLocalVaultState(); }

  double seconds = 0;

 private:
  std::shared_ptr<LocalServiceRunner> runner_;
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
    test::runTask(controller->run(LocalServiceCommand::install), 120s);
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = makeSystemClock();
    scripts = std::make_shared<TimedScriptRuns>(makeControllerServiceRunner(controller));
    collaborators.localService = scripts;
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
  std::shared_ptr<TimedScriptRuns> scripts;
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

// One start of the bundle's node that runs nothing: the least a run of the service script costs.
double bareNodeStart() {
  const std::string node =
      (std::filesystem::path(ORV_BUILD_DIR) / "Orvane.app" / "Contents" / "Resources" / "bin" / "node").string();
  const SteadyClock::time_point start = SteadyClock::now();
  char* const argv[] = {const_cast<char*>(node.c_str()), const_cast<char*>("-e"), const_cast<char*>(""), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, node.c_str(), nullptr, nullptr, argv, environ) != 0) throw std::runtime_error("no node");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("node failed");
  return secondsSince(start);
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

  // One statement each: g++ 12 starts every call of a braced list of co_awaits before awaiting the
  // first, which made these requests overlap.
  double slowestList = 0;
  slowestList = std::max(slowestList,
                         co_await timedGet<ConnectorsResponse>(client, url, QStringLiteral("/v1/connectors"), headers));
  slowestList = std::max(slowestList,
                         co_await timedGet<ApprovalsResponse>(client, url, QStringLiteral("/v1/approvals"), headers));
  slowestList = std::max(
      slowestList, co_await timedGet<ConnectionsResponse>(client, url, QStringLiteral("/v1/connections"), headers));
  slowestList = std::max(
      slowestList, co_await timedGet<MasterKeysResponse>(client, url, QStringLiteral("/v1/master-keys"), headers));
  slowestList = std::max(slowestList, co_await timedGet<ProxyProfilesResponse>(
                                          client, url, QStringLiteral("/v1/proxy/profiles"), headers));
  slowestList = std::max(slowestList, co_await timedGet<ProxyServicesResponse>(
                                          client, url, QStringLiteral("/v1/proxy/services"), headers));
  slowestList =
      std::max(slowestList, co_await timedGet<AuditResponse>(client, url, QStringLiteral("/v1/audit"), headers));

  const double proof = co_await timedGet<LatestProofResponse>(client, url, QStringLiteral("/v1/proof/latest"), headers);
  co_return firstRequests + peerCheck + sessionCheck + slowestList + proof;
}

// Both report the seconds of their node starts ("script"), the script's share of ours and the bare
// start of the yardstick, so that the figure can also compare the requests alone.
void refreshCycle(benchmark::State& state) {
  broker->scripts->seconds = 0;
  for (auto _ : state) {
    const SteadyClock::time_point start = SteadyClock::now();
    test::runTask(broker->model->refresh(), 60s);
    state.SetIterationTime(secondsSince(start));
    if (!broker->refreshed()) state.SkipWithError(broker->model->statusMessage().c_str());
  }
  state.counters["script"] = benchmark::Counter(broker->scripts->seconds, benchmark::Counter::kAvgIterations);
}

void sequentialStages(benchmark::State& state) {
  double nodeSeconds = 0;
  for (auto _ : state) {
    const double node = bareNodeStart();
    nodeSeconds += node;
    state.SetIterationTime(node + test::runTask(sumOfStages(*broker), 60s));
  }
  state.counters["script"] = benchmark::Counter(nodeSeconds, benchmark::Counter::kAvgIterations);
}

}  // namespace
}  // namespace orv

BENCHMARK(orv::refreshCycle)->Name("refresh-cycle/ours")->UseManualTime();
BENCHMARK(orv::sequentialStages)->Name("refresh-cycle/yardstick")->UseManualTime();

int main(int argc, char** argv) {
  // Every node the bench starts (the broker, the status runs, the bare start) loads the same preload.
  qputenv("NODE_OPTIONS", QByteArray("--require " ORV_BENCH_SOURCE_DIR "/BrokerLatency.cjs"));
  qputenv("ORV_BENCH_BROKER_LATENCY_MS", QByteArrayLiteral("20"));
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
