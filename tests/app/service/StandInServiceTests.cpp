#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "app/service/LocalServiceController.h"
#include "app/service/ServiceRunLock.h"
#include "platform/LoopbackPortProbe.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInBrokerProcess.h"
#include "tests/support/StandInService.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

namespace orv {
namespace {

namespace fs = std::filesystem;

class StandInService : public ::testing::Test {
 protected:
  LocalServiceStatus run(LocalServiceCommand command) { return standIn.run(command); }

  test::StandInService standIn{test::closedLoopbackPort()};
  const ORVRuntimeIdentity& identity = standIn.identity();
};

TEST_F(StandInService, InstallStatusStopRoundTrip) {
  ASSERT_TRUE(fs::exists(test::builtBundle().resourcesURL / "Service" / "scripts" / "local-service.mjs"));

  const LocalServiceStatus installed = run(LocalServiceCommand::install);
  EXPECT_EQ(installed.broker, "listening");
  EXPECT_TRUE(platform::loopbackPortIsListening(static_cast<uint16_t>(identity.brokerPort)));
  // The packaged service was copied to the identity's service root and runs from there.
  EXPECT_TRUE(fs::exists(identity.serviceRootURL / "scripts" / "local-service.mjs"));

  const BrokerClient client(6);
  const auto health = test::runTask(client.get<BrokerHealth>(standIn.brokerURL(), QStringLiteral("/health")));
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

// A killed test run cannot stop its brokers; the next run ends those whose test process is gone,
// and never those of a test still running beside it.
TEST(StandInLeftovers, EndsOnlyBrokersWhoseTestProcessIsGone) {
  struct Case {
    const char* owner;
    std::string record;
    bool kept;
  };
  const Case cases[] = {
      {"a test process that is gone", std::to_string(::getpid()) + " 1\n", false},
      {"no process at all", "", false},
      {"a test process still running", test::testHomeOwnerRecord(::getppid()), true},
      {"this test process", test::testHomeOwnerRecord(::getpid()), true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.owner);
    test::StandInService standIn(test::closedLoopbackPort());
    ASSERT_EQ(standIn.run(LocalServiceCommand::install).broker, "listening");
    const auto lock = ServiceRunLock::read(standIn.identity().stateRootURL);
    ASSERT_TRUE(lock.has_value());
    test::writeTestHomeOwner(standIn.home(), item.record);

    test::endLeftoverStandInBrokers();

    // A test beside this one may look for leftovers too and be the one that ends a broker: the home
    // goes a moment after the broker.
    if (!item.kept) {
      EXPECT_TRUE(test::waitUntil([&] { return !test::processIsRunning(lock->pid) && !fs::exists(standIn.home()); }));
    }
    EXPECT_EQ(test::processIsRunning(lock->pid), item.kept);
    EXPECT_EQ(fs::exists(standIn.home()), item.kept);
  }
}

}  // namespace
}  // namespace orv
