#include "app/broker/HttpExchange.h"

#include "tests/support/ProcessCounts.h"
#include "tests/support/RunTask.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

// A program of its own, without the shared Qt main: the test makes the application object and sees it go.

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::threadCount;

// The application's transport ends with the application object: once that has gone, no thread of the
// transport is left running into the process's exit.
TEST(SharedHttpTransport, EndsWithTheApplicationObject) {
  // Bound and never listening: every connection to it is refused at once.
  const int closedPort = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(closedPort, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::getsockname(closedPort, reinterpret_cast<sockaddr*>(&address), &length), 0);

  const size_t threadsBefore = threadCount();
  {
    int argc = 1;
    char name[] = "broker_transport_end_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    HttpExchangeRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/health";
    request.deadline = test::realWait(20s);
    request.answerCap = 1024;
    EXPECT_EQ(test::runTask(exchangeHttp(request), test::realWait(30s)).outcome,
              HttpExchangeResult::Outcome::cannotConnect);
    EXPECT_GT(threadCount(), threadsBefore);
  }
  EXPECT_EQ(threadCount(), threadsBefore);
  ::close(closedPort);
}

}  // namespace
}  // namespace orv
