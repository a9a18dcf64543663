#include "app/dashboard/DashboardConnectionRelay.h"

#include "tests/support/ForeignLoopbackListener.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/RawLoopbackServer.h"
#include "tests/support/RecordingLogWriter.h"
#include "tests/support/TestTime.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using test::descriptorCount;
using test::threadCount;

constexpr uid_t kNobody = 65534;

// A plain client socket of this test, with receive time-outs scaled for a busy machine.
int connectTo(int family, const char* host, uint16_t port) {
  const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto& address = reinterpret_cast<sockaddr_in&>(storage);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &address.sin_addr);
    length = sizeof(sockaddr_in);
  } else {
    auto& address = reinterpret_cast<sockaddr_in6&>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    ::inet_pton(AF_INET6, host, &address.sin6_addr);
    length = sizeof(sockaddr_in6);
  }
  if (::connect(socket, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    ::close(socket);
    return -1;
  }
  const timeval limit{static_cast<time_t>(10 * test::timeScale()), 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  return socket;
}

void sendBytes(int socket, const Bytes& bytes) {
  ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Up to `count` bytes, fewer when the other side ends first.
Bytes receive(int socket, size_t count) {
  Bytes bytes(count);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::recv(socket, bytes.data() + got, count - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Whether the other side ended the connection (an orderly end or a reset) with nothing more.
bool endsWithNothingMore(int socket) {
  uint8_t byte = 0;
  const ssize_t n = ::recv(socket, &byte, 1, 0);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

Bytes connectRequest(const std::string& name, uint16_t port) {
  Bytes request{0x05, 0x01, 0x00, 0x03, static_cast<uint8_t>(name.size())};
  request.insert(request.end(), name.begin(), name.end());
  request.push_back(static_cast<uint8_t>(port >> 8));
  request.push_back(static_cast<uint8_t>(port & 0xFF));
  return request;
}

class DashboardConnectionRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DashboardConnectionRelay::Options options = DashboardConnectionRelay::defaultOptions();
    options.bufferBytes = kRelayBuffer;
    relay = DashboardConnectionRelay::listen(options);
    ASSERT_TRUE(relay);
    ASSERT_TRUE(relay->serve());
  }

  // A client that greeted the relay and was answered.
  int greetedClient() {
    const int client = connectTo(AF_INET, "127.0.0.1", relay->port());
    EXPECT_GE(client, 0);
    sendBytes(client, {0x05, 0x01, 0x00});
    EXPECT_EQ(receive(client, 2), (Bytes{0x05, 0x00}));
    return client;
  }

  // The relay's reply code to a CONNECT to `name`:`port`, with the client still open after a success.
  uint8_t connectThrough(int client, const std::string& name, uint16_t port) {
    sendBytes(client, connectRequest(name, port));
    const Bytes head = receive(client, 4);
    if (head.size() < 4) return 0xFF;
    receive(client, (head[3] == 0x04 ? 16 : 4) + 2);
    return head[1];
  }

  static constexpr size_t kRelayBuffer = 64 * 1024;
  std::unique_ptr<DashboardConnectionRelay> relay;
};

// What the relay does not speak gets the protocol's refusal and a close, and reaches nothing.
TEST_F(DashboardConnectionRelayTest, RefusesWhatItDoesNotSpeakAndReachesNothing) {
  test::RawLoopbackServer destination([](size_t, const std::string&) { return test::RawLoopbackServer::Reply{}; });
  const auto port = static_cast<uint16_t>(destination.port());
  const Bytes greeting{0x05, 0x01, 0x00};
  const auto withPort = [port](Bytes request) {
    request.push_back(static_cast<uint8_t>(port >> 8));
    request.push_back(static_cast<uint8_t>(port & 0xFF));
    return request;
  };
  struct Case {
    const char* name;
    Bytes greeting;
    Bytes request;
    Bytes answer;
  };
  const std::vector<Case> cases{
      {"a SOCKS4 request", withPort({0x04, 0x01}), {}, {0x05, 0xFF}},
      {"no method offered", {0x05, 0x00}, {}, {0x05, 0xFF}},
      {"only a password offered", {0x05, 0x01, 0x02}, {}, {0x05, 0xFF}},
      {"BIND", greeting, withPort({0x05, 0x02, 0x00, 0x01, 127, 0, 0, 1}), {0x05, 0x00, 0x05, 0x07}},
      {"UDP ASSOCIATE", greeting, withPort({0x05, 0x03, 0x00, 0x01, 127, 0, 0, 1}), {0x05, 0x00, 0x05, 0x07}},
      {"an unknown address type", greeting, withPort({0x05, 0x01, 0x00, 0x05, 127, 0, 0, 1}), {0x05, 0x00, 0x05, 0x08}},
      {"a request of another version",
       greeting,
       withPort({0x04, 0x01, 0x00, 0x01, 127, 0, 0, 1}),
       {0x05, 0x00, 0x05, 0x01}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const int client = connectTo(AF_INET, "127.0.0.1", relay->port());
    ASSERT_GE(client, 0);
    sendBytes(client, row.greeting);
    if (!row.request.empty()) sendBytes(client, row.request);
    EXPECT_EQ(receive(client, row.answer.size()), row.answer);
    if (row.answer.size() > 2) receive(client, 8);  // the rest of the failure reply: its address and port
    EXPECT_TRUE(endsWithNothingMore(client));
    ::close(client);
  }
  EXPECT_EQ(destination.connectionsAccepted(), 0U);
}

// Another user's program may not use the relay: its connection is closed before anything is read.
TEST_F(DashboardConnectionRelayTest, AnotherUsersClientIsClosedUnanswered) {
  const uint16_t relayPort = relay->port();
  const test::ForkedChildOutcome child = test::runInForkedChild([relayPort] {
    // Only system calls here: the test's threads are gone in the child.
    if (const int error = test::becomeUser(kNobody); error != 0) return std::to_string(-error);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(relayPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval limit{30, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return std::string("1");
    const uint8_t greeting[] = {0x05, 0x01, 0x00};
    uint8_t answer[2] = {};
    (void)!::send(client, greeting, sizeof(greeting), MSG_NOSIGNAL);
    const ssize_t n = ::recv(client, answer, sizeof(answer), 0);
    return std::string(n == 0 || (n < 0 && errno == ECONNRESET) ? "2" : "3");  // 2: closed unanswered
  });
  ASSERT_TRUE(child.exitedCleanly);
  if (child.output == std::to_string(-EPERM)) GTEST_SKIP() << "becoming another user needs root";
  EXPECT_EQ(child.output, "2") << "1: no connection, 3: the relay answered, negative: the child could not change user";
}

// Keeps the most threads this process had while it lives.
class ThreadCountWatch {
 public:
  ThreadCountWatch() : most_(threadCount() + 1) {
    thread_ = std::thread([this] {
      while (!done_) {
        most_ = std::max(most_.load(), threadCount());
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  ~ThreadCountWatch() {
    done_ = true;
    thread_.join();
  }
  size_t most() const { return most_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<size_t> most_;
  std::thread thread_;
};

// A client that only connected, as the system's own calls make it (fit for a forked child).
int idleClient(uint16_t port) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(client);
    return -1;
  }
  return client;
}

// Whether the relay has closed `client`, without waiting.
bool closedByTheRelay(int client) {
  uint8_t byte = 0;
  const ssize_t n = ::recv(client, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

// A CONNECT through the relay on `relayPort` to `listener`, then "ping" one way and "pong" the other; with
// the system's own calls only, for a forked child.
bool carriedBothWays(uint16_t relayPort, int listener, uint16_t listenerPort) {
  const int client = idleClient(relayPort);
  if (client < 0) return false;
  const timeval limit{static_cast<time_t>(10 * test::timeScale()), 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  const auto exchange = [&](const std::vector<uint8_t>& out, size_t expected) {
    if (::send(client, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return Bytes{};
    return receive(client, expected);
  };
  const bool connected = exchange({0x05, 0x01, 0x00}, 2) == Bytes{0x05, 0x00} &&
                         exchange({0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, static_cast<uint8_t>(listenerPort >> 8),
                                   static_cast<uint8_t>(listenerPort & 0xFF)},
                                  10)
                                 .size() == 10;
  bool carried = false;
  if (connected) {
    pollfd waiting{listener, POLLIN, 0};
    const int server = ::poll(&waiting, 1, static_cast<int>(10000 * test::timeScale())) == 1
                           ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)
                           : -1;
    if (server >= 0) {
      ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
      carried = ::send(client, "ping", 4, MSG_NOSIGNAL) == 4 && receive(server, 4) == Bytes{'p', 'i', 'n', 'g'} &&
                ::send(server, "pong", 4, MSG_NOSIGNAL) == 4 && receive(client, 4) == Bytes{'p', 'o', 'n', 'g'};
      ::close(server);
    }
  }
  ::close(client);
  return carried;
}

// A listener on 127.0.0.1 and its port.
std::pair<int, uint16_t> loopbackListener() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(listener, 8);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  return {listener, ntohs(address.sin_port)};
}

// A thread the system will not start ends only the client it was for: with its user allowed 40 tasks,
// a relay run as that user takes 80 idle clients of that user, closes those it has no thread for, says
// so once, and carries the next connection once they have gone. The user is one of its own, numbered
// from this process, as the tasks of any other programs of that user would count against the limit too.
TEST(DashboardConnectionRelayLimits, AThreadThatCannotStartEndsOnlyItsClient) {
  const auto loner = static_cast<uid_t>(3'000'000 + ::getpid());
  const test::ForkedChildOutcome child = test::runInForkedChild([loner] {
    if (const int error = test::becomeUser(loner); error != 0) return std::to_string(-error);
    const rlimit tasks{40, 40};
    if (::setrlimit(RLIMIT_NPROC, &tasks) != 0) return std::string("no task limit");
    auto log = std::make_shared<test::RecordingLogWriter>();
    DashboardConnectionRelay::Options options = DashboardConnectionRelay::defaultOptions();
    options.log = log;
    std::unique_ptr<DashboardConnectionRelay> relay = DashboardConnectionRelay::listen(options);
    if (!relay || !relay->serve()) return std::string("no relay");
    const size_t ownThreads = threadCount();
    std::vector<int> clients;
    for (int index = 0; index < 80; ++index) clients.push_back(idleClient(relay->port()));
    // Each client is either held by a thread of its own or closed.
    const auto deadline = Clock::now() + test::realWait(30s);
    size_t closed = 0;
    for (;;) {
      closed = static_cast<size_t>(std::count_if(clients.begin(), clients.end(), closedByTheRelay));
      if (closed + (threadCount() - ownThreads) >= clients.size() || Clock::now() > deadline) break;
      std::this_thread::sleep_for(10ms);
    }
    size_t logged = 0;
    {
      const std::lock_guard lock(log->mutex);
      logged = log->entries.size();
    }
    for (const int client : clients) ::close(client);
    const auto [listener, listenerPort] = loopbackListener();
    bool carried = false;
    while (!carried && Clock::now() < deadline + test::realWait(30s)) {
      carried = carriedBothWays(relay->port(), listener, listenerPort);
      if (!carried) std::this_thread::sleep_for(50ms);
    }
    ::close(listener);
    relay.reset();
    // Logged once for the run of failures, not once a client (another user's task that ended in the
    // meantime may have split the run).
    return "closed " + std::string(closed > 0 ? "some" : "none") +
           (logged >= 1 && logged * 4 <= closed ? ", logged once" : ", logged " + std::to_string(logged) + " times") +
           (carried ? ", carried" : ", not carried");
  });
  if (child.output == std::to_string(-EPERM)) GTEST_SKIP() << "becoming another user needs root";
  EXPECT_TRUE(child.exitedCleanly) << child.output;
  EXPECT_EQ(child.output, "closed some, logged once, carried");
}

// A connection whose work fails once it is dialled (here its buffers cannot be had) is never told it
// succeeded: the client is ended and the connection dialled for it closed, each failure logged, and
// nothing of either is left open.
TEST(DashboardConnectionRelayLimits, AConnectionWhoseWorkFailsIsEndedOnBothSides) {
  const auto [listener, listenerPort] = loopbackListener();
  const size_t descriptorsBefore = descriptorCount();
  auto log = std::make_shared<test::RecordingLogWriter>();
  DashboardConnectionRelay::Options options = DashboardConnectionRelay::defaultOptions();
  options.log = log;
  options.bufferBytes = std::numeric_limits<size_t>::max();
  std::unique_ptr<DashboardConnectionRelay> relay = DashboardConnectionRelay::listen(options);
  ASSERT_TRUE(relay);
  ASSERT_TRUE(relay->serve());

  constexpr size_t kClients = 20;
  std::vector<int> clients;
  std::vector<int> dialled;
  for (size_t index = 0; index < kClients; ++index) {
    const int client = connectTo(AF_INET, "127.0.0.1", relay->port());
    ASSERT_GE(client, 0);
    clients.push_back(client);
    sendBytes(client, {0x05, 0x01, 0x00});
    ASSERT_EQ(receive(client, 2), (Bytes{0x05, 0x00}));
    sendBytes(client, {0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, static_cast<uint8_t>(listenerPort >> 8),
                       static_cast<uint8_t>(listenerPort & 0xFF)});
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, static_cast<int>(10000 * test::timeScale())), 1);
    dialled.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(dialled.back(), 0);
  }
  // Ended with no answer, and closed: the test's ends see the end (or the reset) and nothing before it.
  const auto allEnded = [](const std::vector<int>& sockets) {
    return std::all_of(sockets.begin(), sockets.end(), closedByTheRelay);
  };
  EXPECT_TRUE(test::waitUntil([&] { return allEnded(clients); })) << "a client was answered or left open";
  EXPECT_TRUE(test::waitUntil([&] { return allEnded(dialled); })) << "a dialled connection was left open";
  for (const int socket : clients) ::close(socket);
  for (const int socket : dialled) ::close(socket);
  relay.reset();
  EXPECT_TRUE(test::waitUntil([&] { return descriptorCount() == descriptorsBefore; }))
      << descriptorCount() << " descriptors open, " << descriptorsBefore << " before";
  ::close(listener);
  const std::lock_guard lock(log->mutex);
  EXPECT_EQ(log->entries.size(), kClients);
}

// However many clients of this user come, at most 256 are served at once, each on a thread of its own;
// the rest wait, unread, and are served as others end.
TEST_F(DashboardConnectionRelayTest, ClientsBeyondTheMostOpenWaitWithoutAThread) {
  rlimit descriptors{};
  ::getrlimit(RLIMIT_NOFILE, &descriptors);
  if (descriptors.rlim_cur < 4096 && descriptors.rlim_max >= 4096) {
    descriptors.rlim_cur = 4096;
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
  }
  if (descriptors.rlim_cur < 4096) GTEST_SKIP() << "1,000 clients need more descriptors than allowed here";
  const size_t before = threadCount();
  ThreadCountWatch watch;  // itself a thread
  std::vector<int> clients;
  for (int index = 0; index < 1000; ++index) {
    clients.push_back(connectTo(AF_INET, "127.0.0.1", relay->port()));
    ASSERT_GE(clients.back(), 0);
  }
  ASSERT_TRUE(test::waitUntil([&] { return threadCount() >= before + 1 + 256; }, 30000));
  std::this_thread::sleep_for(test::realWait(300ms));
  EXPECT_LE(watch.most(), before + 1 + 256 + 3);
  for (const int client : clients) ::close(client);

  const auto [listener, listenerPort] = loopbackListener();
  EXPECT_TRUE(carriedBothWays(relay->port(), listener, listenerPort));
  ::close(listener);
}

// Another user's clients are turned away as they come, without a thread started for any of them.
TEST(DashboardConnectionRelayLimits, AnotherUsersClientsAreClosedUnreadWithoutAThreadEach) {
  std::mutex mutex;
  std::set<std::thread::id> checkedOn;
  DashboardConnectionRelay::Options options = DashboardConnectionRelay::defaultOptions();
  options.clientIsOurs = [&mutex, &checkedOn, ours = options.clientIsOurs](const platform::TCPConnectionEnds& ends) {
    {
      const std::lock_guard lock(mutex);
      checkedOn.insert(std::this_thread::get_id());
    }
    return ours(ends);
  };
  std::unique_ptr<DashboardConnectionRelay> relay = DashboardConnectionRelay::listen(options);
  ASSERT_TRUE(relay && relay->serve());
  const uint16_t relayPort = relay->port();
  const size_t before = threadCount();
  ThreadCountWatch watch;
  const test::ForkedChildOutcome child = test::runInForkedChild([relayPort] {
    if (const int error = test::becomeUser(kNobody); error != 0) return std::to_string(-error);
    std::vector<int> clients;
    for (int index = 0; index < 500; ++index) {
      const int client = idleClient(relayPort);
      if (client < 0) return std::string("no connection");
      const uint8_t greeting[] = {0x05, 0x01, 0x00};
      (void)!::send(client, greeting, sizeof(greeting), MSG_NOSIGNAL);
      clients.push_back(client);
    }
    size_t closedUnanswered = 0;
    for (const int client : clients) {
      const timeval limit{static_cast<time_t>(10 * test::timeScale()), 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
      closedUnanswered += endsWithNothingMore(client) ? 1U : 0U;
      ::close(client);
    }
    return std::to_string(closedUnanswered);
  });
  if (child.output == std::to_string(-EPERM)) GTEST_SKIP() << "becoming another user needs root";
  ASSERT_TRUE(child.exitedCleanly);
  EXPECT_EQ(child.output, "500");
  EXPECT_LE(watch.most(), before + 1 + 2);
  EXPECT_EQ(checkedOn.size(), 1U) << "each client checked on a thread of its own";
}

// Whatever name or form the broker port is asked by, another user's listener there gets the SOCKS
// failure and no byte, and the view on that port hears of it once.
TEST_F(DashboardConnectionRelayTest, AnotherUsersListenerOnABrokerPortGetsTheFailureAndNoByte) {
  int port = 0;
  {
    test::RawLoopbackServer placeholder([](size_t, const std::string&) { return test::RawLoopbackServer::Reply{}; });
    port = placeholder.port();
  }
  test::ForeignLoopbackListener foreign(port, kNobody);
  if (foreign.error() == EPERM) GTEST_SKIP() << "becoming another user needs root";
  ASSERT_TRUE(foreign.listening()) << foreign.error();
  std::atomic<int> reports{0};
  const auto watch = relay->watchBrokerPort(static_cast<uint16_t>(port), [&reports] { ++reports; });

  for (const char* name :
       {"127.0.0.1", "0.0.0.0", "localhost", "x.localhost", "LOCALHOST.", "::ffff:127.0.0.1", "[::ffff:127.0.0.1]"}) {
    SCOPED_TRACE(name);
    const int client = greetedClient();
    EXPECT_EQ(connectThrough(client, name, static_cast<uint16_t>(port)), 0x02);
    EXPECT_TRUE(endsWithNothingMore(client));
    ::close(client);
  }
  // Bytes the client sent at once after its request never pass either.
  const int eager = greetedClient();
  Bytes request = connectRequest("127.0.0.1", static_cast<uint16_t>(port));
  const std::string post = "POST /v1/killswitch HTTP/1.1\r\nx-orv-operator-session: s\r\n\r\n";
  request.insert(request.end(), post.begin(), post.end());
  sendBytes(eager, request);
  EXPECT_EQ(receive(eager, 2), (Bytes{0x05, 0x02}));
  EXPECT_EQ(receive(eager, 8).size(), 8U);  // the rest of the refusal: its address and port
  EXPECT_TRUE(endsWithNothingMore(eager));
  ::close(eager);

  EXPECT_EQ(foreign.stop().bytes, 0U);
  EXPECT_EQ(reports.load(), 1);
}

// An echo server of ours, on IPv4 or IPv6 loopback.
class EchoServer {
 public:
  explicit EchoServer(int family) {
    listener_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (family == AF_INET) {
      reinterpret_cast<sockaddr_in&>(storage).sin_family = AF_INET;
      reinterpret_cast<sockaddr_in&>(storage).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
      reinterpret_cast<sockaddr_in6&>(storage).sin6_family = AF_INET6;
      reinterpret_cast<sockaddr_in6&>(storage).sin6_addr = in6addr_loopback;
    }
    ::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length);
    ::listen(listener_, 8);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&storage), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                    : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);
    thread_ = std::thread([this] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      char buffer[256];
      for (;;) {
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        (void)!::send(connection, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
      ::close(connection);
    });
  }
  ~EchoServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

TEST_F(DashboardConnectionRelayTest, ABrokerOfOursBehindLocalhostIsReachedOnEitherLoopback) {
  for (const int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "IPv4 listener" : "IPv6 listener");
    EchoServer broker(family);
    std::atomic<int> reports{0};
    const auto watch = relay->watchBrokerPort(broker.port(), [&reports] { ++reports; });
    const int client = greetedClient();
    ASSERT_EQ(connectThrough(client, "localhost", broker.port()), 0x00);
    sendBytes(client, {'p', 'i', 'n', 'g'});
    EXPECT_EQ(receive(client, 4), (Bytes{'p', 'i', 'n', 'g'}));
    ::close(client);
    EXPECT_EQ(reports.load(), 0);
  }
}

// One end of a relayed connection, as a server of ours accepts it.
struct RelayedPair {
  int client = -1;
  int server = -1;
  ~RelayedPair() {
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }
};

class RelayedConnection : public DashboardConnectionRelayTest {
 protected:
  void SetUp() override {
    DashboardConnectionRelayTest::SetUp();
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    watch = relay->watchBrokerPort(port, [] {});
  }
  void TearDown() override { ::close(listener); }

  void open(RelayedPair& pair) {
    pair.client = greetedClient();
    ASSERT_EQ(connectThrough(pair.client, "127.0.0.1", port), 0x00);
    pair.server = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(pair.server, 0);
    const timeval limit{static_cast<time_t>(10 * test::timeScale()), 0};
    ::setsockopt(pair.server, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  }

  int listener = -1;
  uint16_t port = 0;
  std::unique_ptr<DashboardConnectionRelay::Watch> watch;
};

TEST_F(RelayedConnection, HalfClosesAndResetsReachTheOtherSide) {
  {
    SCOPED_TRACE("the client's half-close, then the server's answer and end");
    RelayedPair pair;
    open(pair);
    sendBytes(pair.client, {'a'});
    ::shutdown(pair.client, SHUT_WR);
    EXPECT_EQ(receive(pair.server, 2), (Bytes{'a'}));  // 'a', then the end
    sendBytes(pair.server, {'b'});
    ::shutdown(pair.server, SHUT_WR);
    EXPECT_EQ(receive(pair.client, 2), (Bytes{'b'}));
  }
  const auto reset = [](int socket) {
    const linger abort{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    ::close(socket);
  };
  for (const bool serverResets : {true, false}) {
    SCOPED_TRACE(serverResets ? "the server resets" : "the client resets");
    RelayedPair pair;
    open(pair);
    int& resetting = serverResets ? pair.server : pair.client;
    const int other = serverResets ? pair.client : pair.server;
    reset(resetting);
    resetting = -1;
    uint8_t byte = 0;
    errno = 0;
    EXPECT_EQ(::recv(other, &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
  }
}

// The most the kernel may buffer for one socket in each direction.
size_t socketBufferLimit(const char* table) {
  std::ifstream file(std::string("/proc/sys/net/ipv4/") + table);
  size_t least = 0;
  size_t initial = 0;
  size_t most = 0;
  file >> least >> initial >> most;
  return most;
}

TEST_F(RelayedConnection, ASlowReaderHoldsTheServerBackAndThenGetsEveryByte) {
  RelayedPair pair;
  open(pair);
  constexpr size_t kTotal = 64 * 1024 * 1024;
  const auto byteAt = [](size_t index) { return static_cast<uint8_t>((index * 31 + index / 4096) % 251); };
  std::atomic<size_t> written{0};
  std::thread server([&] {
    Bytes chunk(64 * 1024);
    size_t next = 0;
    while (next < kTotal) {
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = byteAt(next + i);
      size_t sent = 0;
      while (sent < chunk.size()) {
        const ssize_t n = ::send(pair.server, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
        written += static_cast<size_t>(n);
      }
      next += chunk.size();
    }
    ::shutdown(pair.server, SHUT_WR);
  });
  // The server stops once every buffer on the way is full: its socket's, the relay's two sockets', the
  // relay's own and the client's.
  const size_t bound = 2 * socketBufferLimit("tcp_wmem") + 2 * socketBufferLimit("tcp_rmem") + 2 * kRelayBuffer;
  size_t seen = 0;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const size_t now = written.load();
        const bool still = now == seen && now > 0;
        seen = now;
        if (!still) std::this_thread::sleep_for(test::realWait(100ms));
        return still;
      },
      30000));
  EXPECT_LT(written.load(), bound);
  EXPECT_LT(written.load(), kTotal);

  Bytes buffer(256 * 1024);
  size_t received = 0;
  size_t wrong = 0;
  for (;;) {
    const ssize_t n = ::recv(pair.client, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      wrong += buffer[static_cast<size_t>(i)] != byteAt(received + static_cast<size_t>(i));
    received += static_cast<size_t>(n);
  }
  server.join();
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(wrong, 0U);
}

TEST(RelayedEngineFlags, KeepTheUsersFlagsButNoProxySwitchOfTheirs) {
  const std::string ours = "--proxy-server=socks5://127.0.0.1:4242 --proxy-bypass-list=<-loopback>";
  struct Case {
    const char* user;
    std::string composed;
  };
  const std::vector<Case> cases{
      {"", ours},
      {"--disable-gpu  --enable-logging", ours + " --disable-gpu --enable-logging"},
      {"--proxy-server=http://proxy:3128 --disable-gpu --no-proxy-server", ours + " --disable-gpu"},
      {"-proxy-pac-url=data:x --proxy-auto-detect --PROXY-BYPASS-LIST=* --lang=de", ours + " --lang=de"},
      {"\"--proxy-server=socks5://elsewhere:1\" --proxy-\"server\"=x", ours},
      // A quoted blank stays one argument; after a bare "--" the engine takes no switch, so ours come first.
      {"\"--user-agent=a b\" -- --x", ours + " \"--user-agent=a b\" -- --x"},
  };
  for (const Case& row : cases) EXPECT_EQ(relayedEngineFlags(row.user, 4242), row.composed) << row.user;
}

}  // namespace
}  // namespace orv
