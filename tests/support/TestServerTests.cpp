#include "tests/support/RawLoopbackServer.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace orv::test {
namespace {

using namespace std::chrono_literals;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

int connectTo(int port) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(client);
    return -1;
  }
  return client;
}

// A listener on `port` taken at once, as another program would take it.
int takePort(int port) {
  const int taker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(taker, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in address = loopback(port);
  if (::bind(taker, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(taker, 8) != 0) {
    ::close(taker);
    return -1;
  }
  return taker;
}

// A server that stops listening while a request is on one of its connections lets another listener take
// the port at once. That listener, which may get the very descriptor number the server's had, gets the
// next connection, and the server still ends when it goes.
TEST(RawLoopbackServer, AfterItStopsListeningTheNextListenerOnItsPortGetsTheNextConnection) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int taker = -1;
    std::optional<RawLoopbackServer> server;
    server.emplace([&](size_t, const std::string&) {
      server->stopListening();
      taker = takePort(server->port());
      return RawLoopbackServer::Reply::reset();
    });
    const int port = server->port();
    const int client = connectTo(port);
    ASSERT_GE(client, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char byte = 0;
    EXPECT_LE(::recv(client, &byte, 1, 0), 0);  // reset, after the server let the port go
    ::close(client);
    ASSERT_GE(taker, 0) << "the port was not free once the server stopped listening";

    const int next = connectTo(port);
    ASSERT_GE(next, 0);
    pollfd waiting{taker, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, static_cast<int>(realWait(10s).count())), 1) << "the stopped server took it";
    ::close(next);
    server.reset();
    ::close(taker);
  }
}

}  // namespace
}  // namespace orv::test
