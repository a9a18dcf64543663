#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "core/BrokerPeerIdentity.h"
#include "core/OperatorSessionRules.h"
#include "platform/ProcessLookup.h"
#include "support/JSON.h"

#include "tests/support/ForeignLoopbackListener.h"
#include "tests/support/RawLoopbackServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/TestTime.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// The check the application gives its client: the kernel's word on the connection's server end.
constexpr auto reachesOurBroker = BrokerPeerIdentity::connectionReachesOurBroker;

// A broker that takes its connections late: it accepts only once the client's check has run, so the
// check finds the connection still queued on the listener.
class LateAcceptingBroker {
 public:
  explicit LateAcceptingBroker(const std::atomic<bool>& mayAccept) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener_, 4);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, &mayAccept] {
      while (!mayAccept) std::this_thread::sleep_for(1ms);
      const int connection = ::accept(listener_, nullptr, nullptr);
      std::string received;
      char buffer[4096];
      while (received.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        received.append(buffer, static_cast<size_t>(count));
      }
      static constexpr char answer[] =
          "HTTP/1.1 200 OK\r\nContent-Length: 39\r\n\r\n{\"ok\":true,\"service\":\"tarnlink-broker\"}";
      ::send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
      ::close(connection);
    });
  }
  ~LateAcceptingBroker() {
    thread_.join();
    ::close(listener_);
  }

  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(BrokerConnectionCheck, ABrokerThatAcceptsAfterTheCheckIsNotRefused) {
  std::atomic<bool> checked{false};
  LateAcceptingBroker broker(checked);
  const BrokerClient client = BrokerClient(5).checkingConnections([&checked](const ConnectionEnds& ends) {
    const bool reaches = reachesOurBroker(ends);
    checked = true;
    return reaches;
  });
  const QUrl base(u"http://127.0.0.1:%1"_s.arg(broker.port()));
  EXPECT_TRUE(runTask(client.get<BrokerHealth>(base, u"/v1/connectors"_s)).ok);
  EXPECT_TRUE(checked);
}

// The broker reads a request and goes away without answering it; another user's program takes the port
// at once. Neither that request nor the next one reaches it.
TEST(BrokerConnectionCheck, AnotherUsersProgramOnTheBrokersPortReceivesNothing) {
  std::unique_ptr<test::ForeignLoopbackListener> foreign;
  std::optional<test::RawLoopbackServer> broker;
  broker.emplace([&](size_t, const std::string&) {
    broker->stopListening();
    // The port may stay taken for a moment after the listener closed.
    const auto giveUp = std::chrono::steady_clock::now() + test::realWait(10s);
    for (;;) {
      foreign = std::make_unique<test::ForeignLoopbackListener>(broker->port());
      if (foreign->error() != EADDRINUSE || std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(10ms);
    }
    return test::RawLoopbackServer::Reply::close();
  });
  const QUrl base(QString::fromStdString(broker->baseURL()));
  const BrokerClient client = BrokerClient(5).checkingConnections(reachesOurBroker);
  const BrokerClient::Headers session{{u"x-orv-operator-session"_s, u"session"_s}};

  try {
    runTask(client.postJSON(base, u"/v1/master-keys/k/revoke"_s, {}, session));
    ADD_FAILURE() << "no error";
  } catch (const BrokerTransportError& error) {
    EXPECT_EQ(error.kind(), BrokerTransportError::Kind::networkConnectionLost);
  }
  ASSERT_TRUE(foreign);
  if (foreign->error() == EPERM) GTEST_SKIP() << "this user may not run a program as another user here";
  ASSERT_TRUE(foreign->listening()) << foreign->error();

  // The next request finds the other program and is refused as the gate refuses it.
  try {
    runTask(client.postJSON(base, u"/v1/killswitch"_s, {{"enabled", true}}, session));
    ADD_FAILURE() << "no error";
  } catch (const BrokerClientError& error) {
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(), OperatorSessionText::identityNotVerified);
  }
  const test::ForeignLoopbackListener::Received received = foreign->stop();
  EXPECT_EQ(received.bytes, 0u);
  EXPECT_EQ(broker->requests().size(), 1u);
}

}  // namespace
}  // namespace orv
