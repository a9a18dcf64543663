#pragma once

#include "app/agents/AgentHandoffVerifier.h"
#include "app/broker/BrokerClient.h"
#include "app/model/AppMetadata.h"
#include "app/model/Cancellation.h"
#include "app/model/Clock.h"
#include "app/service/LocalServiceCommand.h"
#include "app/service/LocalServiceController.h"
#include "app/service/LocalServiceStatus.h"
#include "core/BrokerPeerIdentity.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "platform/Clipboard.h"
#include "platform/KeyBackend.h"
#include "platform/Preferences.h"
#include "platform/SecretStore.h"
#include "platform/UserPresence.h"
#include "support/Environment.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

// Runs the broker service's script. The model's only way to install, start, stop or ask the
// service; tests replace it with scripted runs.
class LocalServiceRunner {
 public:
  virtual ~LocalServiceRunner() = default;
  // Without `timeoutSeconds`, the command's default applies.
  virtual QCoro::Task<LocalServiceStatus> run(LocalServiceCommand command, std::optional<double> timeoutSeconds) = 0;
  virtual QCoro::Task<LocalServiceStatus> resetLocalVaultState() = 0;
};

// Whether something accepts TCP connections on 127.0.0.1 at a port. Never blocks the main thread.
class PortProber {
 public:
  virtual ~PortProber() = default;
  virtual QCoro::Task<bool> loopbackPortIsListening(uint16_t port) = 0;
};

// Who listens on the broker port.
class BrokerPeerVerifier {
 public:
  virtual ~BrokerPeerVerifier() = default;
  // The full check, with the walk over processes; off the main thread.
  virtual QCoro::Task<BrokerPeerVerification> verifyBroker(int port) = 0;
  // The listener rule alone, read now: the port has a listener and every one is this user's. Quick
  // enough for the main thread, run just before each request that carries the session or a secret.
  virtual bool brokerListenersAreOurs(int port) = 0;
};

// Brings the application's open windows to the front when the dashboard takes over from the splash.
class WindowActivator {
 public:
  virtual ~WindowActivator() = default;
  virtual void activateMainWindow() = 0;
};

// Everything the model works with besides its own state. The model takes these at construction and
// keeps them for its whole life; the runtime identity given here is the one every check uses.
struct AppModelCollaborators {
  ORVRuntimeIdentity runtimeIdentity;
  AppMetadata appMetadata;
  std::shared_ptr<Clock> clock;
  // The date and time of day, for what the model stamps with them; the clock above is steady and
  // gives no date.
  std::function<std::chrono::system_clock::time_point()> wallClock = [] { return std::chrono::system_clock::now(); };
  std::shared_ptr<LocalServiceRunner> localService;
  std::shared_ptr<PortProber> portProber;
  std::shared_ptr<BrokerPeerVerifier> peerVerifier;
  BrokerClient client;
  // The hardware key store that seals agent setup profiles; must outlive the model.
  const platform::KeyBackend* keyBackend = &platform::defaultKeyBackend();
  const platform::UserPresence* userPresence = &platform::defaultUserPresence();
  const platform::SecretStore* secretStore = &platform::defaultSecretStore();
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<WindowActivator> windowActivator;
  // The application's environment, read afresh wherever a switch is consulted.
  std::function<EnvironmentMap()> environment = environmentForChildren;
  // The user's home folder, for display paths and the launcher's installed copies.
  std::filesystem::path homeDirectory;
  // The application's own bundle, where the launcher script may be packaged; empty outside one.
  platform::BundleDescription bundle;
  // The limits of the handoff check's launcher run.
  AgentHandoffVerifierSettings handoffVerifier;
};

std::shared_ptr<Clock> makeSystemClock();
// Runs through the real service controller.
std::shared_ptr<LocalServiceRunner> makeControllerServiceRunner(
    std::shared_ptr<const LocalServiceController> controller);
std::shared_ptr<PortProber> makeLoopbackPortProber();
// Checks the listener's owner through /proc (BrokerPeerIdentity::verifyBroker).
std::shared_ptr<BrokerPeerVerifier> makeProcessBrokerPeerVerifier();

}  // namespace orv
