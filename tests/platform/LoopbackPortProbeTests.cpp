#include "platform/LoopbackPortProbe.h"
#include "tests/support/TestTime.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A listener on 127.0.0.1 at a port the kernel picks.
Socket listener(int backlog) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = loopback(0);
  EXPECT_EQ(::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(socket.fd(), backlog), 0);
  return socket;
}

uint16_t portOf(const Socket& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Starts a connection and reports whether the handshake completes within `wait`; the socket stays
// open either way, so a completed connection keeps its place in the listener's accept queue.
bool connects(uint16_t port, std::chrono::milliseconds wait, std::vector<Socket>& keep) {
  Socket& socket = keep.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback(port);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  pollfd entry{socket.fd(), POLLOUT, 0};
  if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length);
  return error == 0;
}

TEST(LoopbackPortProbe, AcceptsAListenerAndRefusesAClosedPortAtOnce) {
  Socket open = listener(8);
  EXPECT_TRUE(platform::loopbackPortIsListening(portOf(open)));

  uint16_t closedPort = 0;
  {
    Socket closed = listener(8);
    closedPort = portOf(closed);
  }
  // The refusal, not the time-out, ends the probe.
  const auto timeout = test::realWait(10s);
  const auto start = Clock::now();
  EXPECT_FALSE(platform::loopbackPortIsListening(closedPort, timeout));
  EXPECT_LT(Clock::now() - start, timeout);
}

// A listener that never accepts: once its accept queue is full the kernel drops further connection
// attempts without an answer, where a plain connect would wait through minutes of retries.
TEST(LoopbackPortProbe, GivesUpOnAListenerWithAFullAcceptQueueAfterItsTimeOut) {
  Socket stuck = listener(0);
  const uint16_t port = portOf(stuck);
  std::vector<Socket> fillers;
  bool full = false;
  for (int attempt = 0; attempt < 64 && !full; ++attempt) full = !connects(port, 200ms, fillers);
  ASSERT_TRUE(full) << "the listener's accept queue never filled";

  // The probe's own time-out ends it, not the minutes of the kernel's retries.
  auto start = Clock::now();
  EXPECT_FALSE(platform::loopbackPortIsListening(port));
  const auto byDefault = Clock::now() - start;
  EXPECT_GE(byDefault, 900ms);
  EXPECT_LT(byDefault, test::realWait(10s));

  // A shorter time-out is kept.
  start = Clock::now();
  EXPECT_FALSE(platform::loopbackPortIsListening(port, 100ms));
  EXPECT_LT(Clock::now() - start, byDefault);
}

}  // namespace
}  // namespace orv
