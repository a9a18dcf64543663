#pragma once

// The model over the packaged stand-in broker, as a first run leaves it: the service installed and started
// through the real controller, port probe and peer check, and the vault given its password.
#include "app/model/AppModel.h"
#include "app/model/AppModelCollaborators.h"
#include "app/model/Clock.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace orv::test {

class StandInModel {
 public:
  StandInModel() = default;
  StandInModel(const StandInModel&) = delete;
  StandInModel& operator=(const StandInModel&) = delete;
  // The model first; the stand-in then stops its broker, whatever the test did.
  ~StandInModel() {
    model.reset();
    standIn.reset();
  }

  // Starts the service on a port of its own and sets the vault password; `clock` replaces the fakes' one
  // when given. Fails the test (call it inside ASSERT_NO_FATAL_FAILURE) if the model is not unlocked.
  void start(std::shared_ptr<Clock> clock = nullptr) {
    standIn.emplace(closedLoopbackPort());
    fakes.home = standIn->home();
    fakes.identity = standIn->identity();
    fakes.bundle = standIn->bundle();
    if (const char* path = std::getenv("PATH")) fakes.environment["PATH"] = path;
    AppModelCollaborators collaborators = fakes.collaborators();
    if (clock) collaborators.clock = std::move(clock);
    collaborators.localService = makeControllerServiceRunner(standIn->controller());
    collaborators.portProber = makeLoopbackPortProber();
    collaborators.peerVerifier = makeProcessBrokerPeerVerifier();
    model = std::make_unique<AppModel>(collaborators);
    using namespace std::chrono_literals;
    runTask(model->installOrStartLocalService(), 90s);
    ASSERT_TRUE(model->brokerHealthReady());
    runTask(model->setupVaultPassphrase(kPassword, kPassword), 60s);
    runTask(model->refresh(), 30s);
    ASSERT_TRUE(model->operatorUnlocked());
  }

  // Links `connector` with an API key and refreshes; fails the test if the link is refused.
  void connect(const std::string& connector, const std::string& token) {
    using namespace std::chrono_literals;
    const int64_t before = model->connectedAccountsCount();
    writable(model->selectedConnectorID) = connector;
    const bool linked = runTask(model->linkAPIKey("default", std::nullopt, SecretBytes::fromText(token)), 30s);
    ASSERT_TRUE(linked) << model->statusMessage();
    runTask(model->refresh(), 30s);
    ASSERT_EQ(model->connectedAccountsCount(), before + 1);
  }

  static constexpr const char* kPassword = "correct horse battery staple";

  AppModelFakes fakes;
  std::optional<StandInService> standIn;
  std::unique_ptr<AppModel> model;
};

}  // namespace orv::test
