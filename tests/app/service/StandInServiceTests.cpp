#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "app/service/FileSystemServicePreparation.h"
#include "app/service/LocalServiceController.h"
#include "app/service/ServiceRunLock.h"
#include "platform/LoopbackPortProbe.h"
#include "tests/app/service/ServiceIdentities.h"
#include "tests/support/InMemoryPreferences.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInBrokerProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The development bundle the build lays out, with the stand-in broker as its packaged service.
platform::BundleDescription builtBundle() {
  return platform::describeBundle(fs::path(ORV_BUILD_DIR) / "Orvane.app" / "Contents" / "MacOS" / "Orvane");
}

class StandInService : public ::testing::Test {
 protected:
  StandInService() {
    identity = test::identityFor(ORVRuntimeLane::development, home.path());
    identity.brokerPort = test::closedLoopbackPort();
    identity.brokerURL = "http://127.0.0.1:" + std::to_string(identity.brokerPort);
    const platform::BundleDescription bundle = builtBundle();
    auto preparation = std::make_shared<FileSystemServicePreparation>(identity, bundle, home.path());
    controller = std::make_unique<LocalServiceController>(
        identity, bundle, std::make_shared<test::InMemoryPreferences>(), preparation);
  }

  ~StandInService() override {
    // Never leave a broker behind, whatever the test did.
    try {
      test::runTask(controller->run(LocalServiceCommand::stop));
    } catch (...) {
    }
    if (auto lock = ServiceRunLock::read(identity.stateRootURL);
        lock && test::isStandInBroker(lock->pid, identity.serviceRootURL)) {
      ::kill(static_cast<pid_t>(lock->pid), SIGKILL);
    }
  }

  LocalServiceStatus run(LocalServiceCommand command) { return test::runTask(controller->run(command), 60s); }

  test::TemporaryFolder home;
  ORVRuntimeIdentity identity;
  std::unique_ptr<LocalServiceController> controller;
};

TEST_F(StandInService, InstallStatusStopRoundTrip) {
  ASSERT_TRUE(fs::exists(builtBundle().resourcesURL / "Service" / "scripts" / "local-service.mjs"));

  const LocalServiceStatus installed = run(LocalServiceCommand::install);
  EXPECT_EQ(installed.broker, "listening");
  EXPECT_TRUE(platform::loopbackPortIsListening(static_cast<uint16_t>(identity.brokerPort)));
  // The packaged service was copied to the identity's service root and runs from there.
  EXPECT_TRUE(fs::exists(identity.serviceRootURL / "scripts" / "local-service.mjs"));

  const BrokerClient client(6);
  const auto health = test::runTask(client.get<BrokerHealth>(QUrl(QString::fromStdString(identity.brokerURL)),
                                                             QStringLiteral("/health")));
  EXPECT_TRUE(health.ok);
  EXPECT_EQ(health.service, "tarnlink-broker");

  const LocalServiceStatus status = run(LocalServiceCommand::status);
  EXPECT_EQ(status.broker, "listening");
  EXPECT_EQ(status.runtimeLane, "development");
  EXPECT_EQ(status.serviceLabel, identity.serviceLabel);
  EXPECT_EQ(status.appBundleId, identity.bundleIdentifier);
  EXPECT_EQ(status.brokerPort, identity.brokerPort);
  EXPECT_EQ(status.stateDir, identity.stateDirectoryURL.string());
  EXPECT_EQ(status.logDir, identity.logDirectoryURL.string());
  EXPECT_EQ(status.buildId, status.brokerBuildId);
  EXPECT_EQ(status.serviceRoot, status.brokerServiceRoot);
  EXPECT_NE(status.brokerMatchesInstall, std::optional<bool>(false));

  // A second install over a running broker keeps the one that runs.
  const auto firstLock = ServiceRunLock::read(identity.stateRootURL);
  ASSERT_TRUE(firstLock.has_value());
  EXPECT_EQ(run(LocalServiceCommand::install).broker, "listening");
  const auto secondLock = ServiceRunLock::read(identity.stateRootURL);
  ASSERT_TRUE(secondLock.has_value());
  EXPECT_EQ(secondLock->pid, firstLock->pid);

  const LocalServiceStatus stopped = run(LocalServiceCommand::stop);
  EXPECT_NE(stopped.broker, "listening");
  EXPECT_FALSE(platform::loopbackPortIsListening(static_cast<uint16_t>(identity.brokerPort)));
  EXPECT_FALSE(test::processIsRunning(firstLock->pid)) << "the broker process is still alive";
}

}  // namespace
}  // namespace orv
