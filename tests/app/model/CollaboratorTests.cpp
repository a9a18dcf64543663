// The real services the model is built with in the application.
#include "app/model/AppModelCollaborators.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include <chrono>

namespace orv {
namespace {

TEST(LoopbackPortProber, AnswersWhetherTheLoopbackPortAcceptsConnections) {
  QTcpServer server;
  // Port 0 lets the system choose a free loopback port, and that port is then probed while open
  // and after close.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const auto port = static_cast<uint16_t>(server.serverPort());
  const auto prober = makeLoopbackPortProber();
  // The prober comes back true while the server listens and false once it is closed.
  EXPECT_TRUE(test::runTask(prober->loopbackPortIsListening(port)));

  server.close();
  EXPECT_FALSE(test::runTask(prober->loopbackPortIsListening(port)));
}

TEST(ProcessBrokerPeerVerifier, TrustsAListenerOfThisUser) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  // The listener lives in this test's own process.
  const BrokerPeerVerification verification =
      test::runTask(makeProcessBrokerPeerVerifier()->verifyBroker(server.serverPort()));
  // On failure, the trust reason is printed next to the assertion.
  EXPECT_TRUE(verification.trust.isTrusted()) << verification.trust.reason();
}

TEST(SystemClock, SleepsOnTheEventLoopUnlessCancelled) {
  const auto clock = makeSystemClock();
  Cancellation cancellation;
  const auto before = clock->now();
  // A real 20 ms sleep on the event loop, uncancelled.
  test::runTask(clock->sleep(std::chrono::milliseconds(20), cancellation));
  EXPECT_GE(clock->now() - before, std::chrono::milliseconds(20));

  QCoro::Task<void> sleep = clock->sleep(std::chrono::minutes(1), cancellation);
  EXPECT_FALSE(sleep.isReady());
  // Cancelling must make a one-minute sleep ready at once, with no wait.
  cancellation.cancel();
  EXPECT_TRUE(sleep.isReady());
}

}  // namespace
}  // namespace orv
