#pragma once

#include "app/model/AppModel.h"
#include "tests/support/InMemoryPreferences.h"
#include "tests/support/RecordingClipboard.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::test {

// Time that moves only when the model sleeps, so timed waits take no real time.
class FakeClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return current; }
  // Time moves at once, but the sleeper still yields to the event loop, so a loop that sleeps
  // (a ticker, a watchdog) never starves everything else.
  QCoro::Task<void> sleep(std::chrono::milliseconds duration, const Cancellation& cancellation) override {
    sleeps.push_back(duration);
    current += duration;
    return sleepUnlessCancelled(std::chrono::milliseconds(0), cancellation);
  }

  std::chrono::steady_clock::time_point current{};
  std::vector<std::chrono::milliseconds> sleeps;
};

// Answers each script run from a queue of scripted outcomes and records what was asked.
class FakeServiceRunner final : public LocalServiceRunner {
 public:
  using Outcome = std::function<LocalServiceStatus(LocalServiceCommand)>;

  QCoro::Task<LocalServiceStatus> run(LocalServiceCommand command, std::optional<double> timeoutSeconds) override {
    runs.push_back({command, timeoutSeconds});
    if (outcomes.empty()) throw std::runtime_error("no scripted service run left");
    Outcome outcome = std::move(outcomes.front());
    outcomes.pop_front();
    co_return outcome(command);
  }
  QCoro::Task<LocalServiceStatus> resetLocalVaultState() override {
    ++resets;
    if (outcomes.empty()) throw std::runtime_error("no scripted service run left");
    Outcome outcome = std::move(outcomes.front());
    outcomes.pop_front();
    co_return outcome(LocalServiceCommand::install);
  }

  struct Run {
    LocalServiceCommand command;
    std::optional<double> timeoutSeconds;
  };
  std::deque<Outcome> outcomes;
  std::vector<Run> runs;
  int resets = 0;
};

class FakePortProber final : public PortProber {
 public:
  QCoro::Task<bool> loopbackPortIsListening(uint16_t port) override {
    probedPorts.push_back(port);
    co_return listening;
  }

  bool listening = false;
  std::vector<uint16_t> probedPorts;
};

class FakePeerVerifier final : public BrokerPeerVerifier {
 public:
  QCoro::Task<BrokerPeerVerification> verifyBroker(int port) override {
    verifiedPorts.push_back(port);
    // Runs while each check is under way.
    if (duringCheck) duringCheck();
    co_return BrokerPeerVerification{trust, std::nullopt, std::nullopt, {}};
  }

  bool brokerListenersAreOurs(int port) override {
    listenerChecks.push_back(port);
    return listenersAreOurs ? listenersAreOurs() : trust.isTrusted();
  }

  std::function<void()> duringCheck;
  // The listener rule's answer at each check; unset, it follows `trust`.
  std::function<bool()> listenersAreOurs;
  std::vector<int> listenerChecks;

  BrokerPeerTrust trust = BrokerPeerTrust::trusted();
  std::vector<int> verifiedPorts;
};

class FakeWindowActivator final : public WindowActivator {
 public:
  void activateMainWindow() override { ++activations; }
  int activations = 0;
};

// A development-lane identity with a chosen port whose folders live under `home`.
inline ORVRuntimeIdentity testIdentity(const std::filesystem::path& home, int64_t port = 47382) {
  ORVRuntimeIdentity identity;
  identity.lane = ORVRuntimeLane::development;
  identity.appName = "Orvane Dev";
  identity.bundleIdentifier = "com.orvane.mac.dev";
  identity.serviceLabel = "com.orvane.local.dev";
  identity.brokerPort = port;
  identity.keychainVaultService = "com.orvane.vault.dev";
  identity.operatorKeychainService = "com.orvane.operator.dev";
  identity.stateRootURL = home / ".orvane-dev";
  identity.stateDirectoryURL = home / ".orvane-dev" / "state";
  identity.profileStoreURL = home / ".orvane-dev" / "profiles";
  identity.logDirectoryURL = home / "logs";
  identity.applicationSupportRootURL = home / "support";
  identity.serviceRootURL = home / "support" / "service";
  identity.brokerURL = "http://127.0.0.1:" + std::to_string(port);
  return identity;
}

// Every collaborator of the model as a fake the test can reach.
struct AppModelFakes {
  std::filesystem::path home = "/home/al";
  ORVRuntimeIdentity identity = testIdentity(home);
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // A fixed date: 2026-12-15 12:00:00 UTC.
  std::chrono::system_clock::time_point wallTime{std::chrono::seconds(1'797'336'000)};
  std::shared_ptr<FakeServiceRunner> service = std::make_shared<FakeServiceRunner>();
  std::shared_ptr<FakePortProber> ports = std::make_shared<FakePortProber>();
  std::shared_ptr<FakePeerVerifier> peers = std::make_shared<FakePeerVerifier>();
  std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  std::shared_ptr<FakeWindowActivator> windows = std::make_shared<FakeWindowActivator>();
  // The platform's own: it reports no hardware key, so nothing is ever sealed to it.
  const platform::KeyBackend* keyBackend = &platform::defaultKeyBackend();
  // The platform's own: no owner authentication.
  const platform::UserPresence* userPresence = &platform::defaultUserPresence();
  EnvironmentMap environment;
  PlistDictionary infoDictionary;
  // No bundle: the launcher is looked for only in the identity's and the home folder's places.
  platform::BundleDescription bundle;
  AgentHandoffVerifierSettings handoffVerifier;
  // Whether the broker client's connections reach our broker, as its connection check finds them (on a
  // transport thread).
  std::shared_ptr<std::atomic<bool>> connectionsReachOurBroker = std::make_shared<std::atomic<bool>>(true);
  // Off: the broker client carries no connection check at all.
  bool clientChecksConnections = true;

  AppModelCollaborators collaborators() {
    return AppModelCollaborators{
        .runtimeIdentity = identity,
        .appMetadata = AppMetadata(infoDictionary, identity.lane),
        .clock = clock,
        .wallClock = [this] { return wallTime; },
        .localService = service,
        .portProber = ports,
        .peerVerifier = peers,
        .client = clientChecksConnections
                      ? BrokerClient(6.0).checkingConnections(
                            [reach = connectionsReachOurBroker](const ConnectionEnds&) { return reach->load(); })
                      : BrokerClient(6.0),
        .keyBackend = keyBackend,
        .userPresence = userPresence,
        .preferences = preferences,
        .clipboard = clipboard,
        .windowActivator = windows,
        .environment = [this] { return environment; },
        .homeDirectory = home,
        .bundle = bundle,
        .handoffVerifier = handoffVerifier,
    };
  }
};

}  // namespace orv::test
