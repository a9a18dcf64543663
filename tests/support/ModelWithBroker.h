#pragma once

// A model wired through fakes to a loopback broker double.
#include "app/model/AppModel.h"
#include "app/service/LocalServiceControlError.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/BrokerDouble.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace orv::test {

// A model whose broker URL is the double's address and whose collaborators are fakes. The port
// prober says the port is taken; the peer verifier trusts the listener.
class ModelWithBroker : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes.home = home.path();
    fakes.identity = testIdentity(home.path(), broker.port());
    fakes.ports->listening = true;
    broker.answerHealthy(fakes.identity);
  }

  AppModel& model() {
    if (!model_) model_ = std::make_unique<AppModel>(fakes.collaborators());
    return *model_;
  }

  // A script status record of this identity.
  LocalServiceStatus serviceStatus(std::string status, std::string brokerWord,
                                   std::string launchAgent = "loaded") const {
    LocalServiceStatus record = LocalServiceStatus::unavailable(std::move(status), fakes.identity);
    record.broker = std::move(brokerWord);
    record.launchAgent = std::move(launchAgent);
    return record;
  }

  void scriptRun(LocalServiceStatus record) {
    fakes.service->outcomes.push_back([record](LocalServiceCommand) { return record; });
  }
  void scriptFailedRun(LocalServiceControlError::Kind kind, std::string payload = {}) {
    fakes.service->outcomes.push_back(
        [kind, payload](LocalServiceCommand) -> LocalServiceStatus { throw LocalServiceControlError(kind, payload); });
  }

  std::filesystem::path stateDirectory() const { return fakes.identity.stateDirectoryURL; }

  // The model holds the double healthy and verified, as after a good refresh: session-bound commands
  // send only then.
  void holdBrokerReady() {
    writable(model().health) =
        BrokerHealth{.ok = true, .service = "tarnlink-broker", .error = std::nullopt, .vault = "unlocked"};
    writable(model().localServiceStatus) = serviceStatus("ready", "listening");
    writable(model().brokerIdentityVerified) = true;
  }

  TemporaryFolder home;
  BrokerDouble broker;
  AppModelFakes fakes;

 private:
  std::unique_ptr<AppModel> model_;
};

}  // namespace orv::test
