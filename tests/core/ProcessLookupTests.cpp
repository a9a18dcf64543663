#include "tests/core/PeerTrustPrinters.h"
#include "tests/support/TemporaryFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace orv {
namespace {

namespace fs = std::filesystem;
using platform::TCPListener;

const std::string kTCPTitles =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A /proc of our own making: port 8080 (1F90) has an IPv4 listener of uid 1000 and an IPv6 one of
// uid 65534; pid 3 holds only a connected socket on 8080; a listener on port 0 sits in pid 9.
class FakeProc : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeFile(
        root_ / "net/tcp",
        kTCPTitles +
            "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 "
            "0000000000000000 100 0 0 10 0\n"
            "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 222 1 "
            "0000000000000000 20 4 30 10 -1\n"
            "   2: 00000000:0000 00000000:0000 0A 00000000:00000000 00:00000000 00000000     5        0 444 1 "
            "0000000000000000 100 0 0 10 0\n");
    test::writeFile(root_ / "net/tcp6",
                    "  sl  local_address                         remote_address                        st tx_queue "
                    "rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                    "   0: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
                    "00000000:00000000 00:00000000 00000000 65534        0 333 1 0000000000000000 100 0 0 10 0\n");
    descriptor("3", "5", "socket:[222]");
    descriptor("9", "2", "socket:[444]");
    descriptor("12", "0", "pipe:[9]");
    descriptor("12", "7", "socket:[333]");
    descriptor("20", "1", "socket:[111]");
    descriptor("self", "1", "socket:[111]");
  }

  void descriptor(const std::string& pid, const std::string& fd, const std::string& target) {
    fs::create_directories(root_ / pid / "fd");
    fs::create_symlink(target, root_ / pid / "fd" / fd);
  }

  test::TemporaryFolder folder_;
  fs::path root_ = folder_.path();
};

TEST_F(FakeProc, ListenersOfBothFamiliesWithTheirOwners) {
  EXPECT_EQ(platform::tcpListeners(8080, root_), (std::vector<TCPListener>{{1000, 111}, {65534, 333}}));
  EXPECT_TRUE(platform::tcpListeners(8081, root_).empty());
  // The lowest pid holding a listener wins; pid 3's connected socket on the same port does not count.
  EXPECT_EQ(platform::resolveListeningPID(8080, root_), 12);
}

TEST_F(FakeProc, PortsOutOfRangeFindNothing) {
  for (int port : {0, 65536, -1}) {
    EXPECT_TRUE(platform::tcpListeners(port, root_).empty()) << port;
    EXPECT_EQ(platform::resolveListeningPID(port, root_), std::nullopt) << port;
  }
}

TEST(ProcessIdentity, RealUserAndExecutableProtection) {
  test::TemporaryFolder folder;
  const fs::path sealed = folder / "bin/sealed";
  const fs::path groupWritable = folder / "bin/group-writable";
  const fs::path openToAll = folder / "bin/open";
  for (const auto& [file, mode] : {std::pair{sealed, fs::perms(0755)}, std::pair{groupWritable, fs::perms(0775)},
                                   std::pair{openToAll, fs::perms(0757)}}) {
    test::writeFile(file, "#!/bin/sh\n");
    fs::permissions(file, mode);
  }
  const struct {
    int32_t pid;
    fs::path executable;
    bool isProtected;
  } cases[] = {{5, sealed, true}, {6, groupWritable, true}, {7, openToAll, false}, {8, folder / "bin", false}};
  for (const auto& c : cases) {
    // Real uid 1000, effective 0: the real one counts.
    test::writeFile(folder / std::to_string(c.pid) / "status",
                    "Name:\tbroker\nUid:\t1000\t0\t0\t0\nGid:\t0\t0\t0\t0\n");
    fs::create_symlink(c.executable, folder / std::to_string(c.pid) / "exe");
    EXPECT_EQ(platform::processIdentity(c.pid, folder.path()),
              (platform::ProcessIdentity{1000, c.executable, c.isProtected}))
        << c.executable;
  }
  // Gone, or status hidden from us: nothing to identify.
  fs::create_directories(folder / "9");
  EXPECT_EQ(platform::processIdentity(9, folder.path()), std::nullopt);
  EXPECT_EQ(platform::processIdentity(10, folder.path()), std::nullopt);
}

// What follows the name in a stat line up to the start ticks (the 22nd field), then the rest.
std::string statLine(const std::string& name, char state, const std::string& startTicks) {
  return "41 (" + name + ") " + state + " 1 41 41 0 -1 4194304 122 0 0 0 1 1 0 0 20 0 1 0 " + startTicks +
         " 2576384 217 18446744073709551615 0 0\n";
}

TEST(ProcessStatus, StateNameAndStartFromTheStatLine) {
  test::TemporaryFolder folder;
  const struct {
    int32_t pid;
    std::string line;
    std::optional<std::pair<char, std::string>> status;
  } cases[] = {
      {41, statLine("browser", 'S', "100"), std::pair{'S', std::string("browser")}},
      // The name may hold blanks and parentheses: fields count from the last ")".
      {42, statLine("Web (Content) x", 'R', "350"), std::pair{'R', std::string("Web (Content) x")}},
      {43, statLine("launcher", 'Z', "100"), std::pair{'Z', std::string("launcher")}},
      {44, "44 (short) S 1 44\n", std::nullopt},
      {45, statLine("browser", 'S', "-1"), std::nullopt},
      {46, statLine("browser", 'S', "12x"), std::nullopt},
      {47, "47 browser S 1 47 47 0 -1 4194304 122 0 0 0 1 1 0 0 20 0 1 0 100 0\n", std::nullopt},
      {48, "", std::nullopt},
  };
  for (const auto& c : cases) test::writeFile(folder / std::to_string(c.pid) / "stat", c.line);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pid);
    const auto status = platform::processStatus(c.pid, folder.path());
    ASSERT_EQ(status.has_value(), c.status.has_value());
    if (!status) continue;
    EXPECT_EQ(status->state, c.status->first);
    EXPECT_EQ(status->command, c.status->second);
    EXPECT_EQ(status->hasEnded(), c.status->first == 'Z');
  }
  // Ticks are counted from one boot time: 250 ticks apart is 250 ticks of the system's clock apart.
  const auto first = platform::processStatus(41, folder.path());
  const auto later = platform::processStatus(42, folder.path());
  ASSERT_TRUE(first && later);
  const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(later->startTime - first->startTime);
  EXPECT_NEAR(static_cast<double>(apart.count()), 250.0 * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)), 1.0);
  // Gone and reaped, or no process id at all.
  EXPECT_EQ(platform::processStatus(49, folder.path()), std::nullopt);
  EXPECT_EQ(platform::processStatus(0, folder.path()), std::nullopt);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct BoundSocket {
  FileDescriptor fd;
  int port = 0;
};

sockaddr_storage loopback(int family, int port) {
  sockaddr_storage address{};
  if (family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v4->sin_port = htons(static_cast<uint16_t>(port));
  }
  return address;
}

// A socket bound to the loopback address of `family` at `port` (0: a free one), listening when it
// is a TCP socket and `listen` is set. Nothing when the address cannot be bound.
std::optional<BoundSocket> bindLoopback(int family, int type, int port, bool listen = true) {
  FileDescriptor fd(socket(family, type | SOCK_CLOEXEC, 0));
  sockaddr_storage address = loopback(family, port);
  const socklen_t size = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (fd.get() < 0 || bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0) return std::nullopt;
  if (type == SOCK_STREAM && listen && ::listen(fd.get(), 4) != 0) return std::nullopt;
  socklen_t length = sizeof address;
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  const in_port_t bound = family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&address)->sin_port;
  return BoundSocket{std::move(fd), ntohs(bound)};
}

class RealListener : public ::testing::TestWithParam<int> {};

TEST_P(RealListener, ThisProcessIsFoundAsTheOwnerAndTrusted) {
  const int family = GetParam();
  auto listener = bindLoopback(family, SOCK_STREAM, 0);
  if (!listener && family == AF_INET6) GTEST_SKIP() << "::1 cannot be bound here";
  ASSERT_TRUE(listener) << std::strerror(errno);

  EXPECT_EQ(BrokerPeerIdentity::resolveListeningPID(listener->port), getpid());
  EXPECT_EQ(BrokerPeerIdentity::listenerTeamIDs(listener->port),
            std::vector<std::string>{"uid:" + std::to_string(getuid())});

  const auto verification = BrokerPeerIdentity::verifyBroker(listener->port);
  EXPECT_EQ(verification.trust, BrokerPeerTrust::trusted()) << verification.trust.label();
  EXPECT_EQ(verification.peerPID, getpid());
  ASSERT_TRUE(verification.peer);
  EXPECT_EQ(verification.peer->teamID, "uid:" + std::to_string(getuid()));
  EXPECT_EQ(verification.peer->executablePath, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(verification.selfInfo.teamID, verification.peer->teamID);
}

INSTANTIATE_TEST_SUITE_P(Families, RealListener, ::testing::Values(AF_INET, AF_INET6),
                         [](const auto& test) { return test.param == AF_INET ? "IPv4" : "IPv6"; });

TEST(RealSockets, UDPAndConnectedSocketsAreNotListeners) {
  auto server = bindLoopback(AF_INET, SOCK_STREAM, 0);
  auto client = bindLoopback(AF_INET, SOCK_STREAM, 0, false);
  ASSERT_TRUE(server && client) << std::strerror(errno);
  sockaddr_storage address = loopback(AF_INET, server->port);
  ASSERT_EQ(connect(client->fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(sockaddr_in)), 0)
      << std::strerror(errno);
  FileDescriptor accepted(accept(server->fd.get(), nullptr, nullptr));
  ASSERT_GE(accepted.get(), 0);
  auto datagram = bindLoopback(AF_INET, SOCK_DGRAM, client->port);
  ASSERT_TRUE(datagram) << std::strerror(errno);

  EXPECT_TRUE(platform::tcpListeners(client->port).empty());
  EXPECT_EQ(BrokerPeerIdentity::resolveListeningPID(client->port), std::nullopt);
}

constexpr uid_t kNobody = 65534;

// A TCP listener on 127.0.0.1 held by a child that runs as another user; the child sets its user
// before it creates the socket, so the kernel records that user as the socket's owner.
class ForeignListener {
 public:
  explicit ForeignListener(int port) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release[1]);
      int result = -1;
      std::optional<BoundSocket> socket;
      if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
        socket = bindLoopback(AF_INET, SOCK_STREAM, port);
        if (socket) result = socket->port;
      }
      if (write(ready[1], &result, sizeof result) != sizeof result) _exit(1);
      char byte;
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = FileDescriptor(release[1]);
    if (child_ > 0 && read(ready[0], &port_, sizeof port_) != sizeof port_) port_ = -1;
    close(ready[0]);
  }

  ~ForeignListener() {
    release_ = FileDescriptor();
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }

  // The bound port, or -1 when the child could not listen.
  int port() const { return port_; }

 private:
  pid_t child_ = -1;
  int port_ = -1;
  FileDescriptor release_;
};

class ForeignUserListener : public ::testing::TestWithParam<bool> {};

TEST_P(ForeignUserListener, IsRejectedByItsUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
  const bool alsoListenOnIPv6 = GetParam();
  ForeignListener foreign(0);
  ASSERT_GT(foreign.port(), 0);
  // Our own listener on [::1] at the same port must not make the other user's listener acceptable.
  std::optional<BoundSocket> own;
  if (alsoListenOnIPv6) {
    own = bindLoopback(AF_INET6, SOCK_STREAM, foreign.port());
    if (!own) GTEST_SKIP() << "::1 cannot be bound here";
  }

  const auto verification = BrokerPeerIdentity::verifyBroker(foreign.port());
  EXPECT_EQ(verification.trust, BrokerPeerTrust::rejected("broker team uid:65534 does not match host team uid:0"));
  EXPECT_FALSE(BrokerPeerIdentity::brokerListenersAreOurs(foreign.port()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignUserListener, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "WithOwnIPv6Listener" : "Alone"; });

// The kernel's socket diagnostics and the /proc tables are two readings of one fact: both must list the
// same listeners, with their owners, and nothing that only connects or only binds.
TEST(SocketDiagnostics, ListTheListenersTheProcTablesList) {
  auto ours = bindLoopback(AF_INET, SOCK_STREAM, 0);
  ASSERT_TRUE(ours) << std::strerror(errno);
  auto ourIPv6 = bindLoopback(AF_INET6, SOCK_STREAM, ours->port);
  auto boundOnly = bindLoopback(AF_INET, SOCK_STREAM, 0, false);
  ASSERT_TRUE(boundOnly) << std::strerror(errno);
  std::optional<ForeignListener> foreign;
  if (getuid() == 0) foreign.emplace(0);

  std::vector<int> ports = {ours->port, boundOnly->port, 0, 65536};
  if (foreign && foreign->port() > 0) ports.push_back(foreign->port());
  for (int port : ports) {
    SCOPED_TRACE(port);
    const auto fromKernel = platform::tcpListenersFromSocketDiagnostics(port);
    if (!fromKernel) GTEST_SKIP() << "the kernel refuses socket diagnostics here";
    EXPECT_EQ(*fromKernel, platform::tcpListeners(port));
    EXPECT_EQ(platform::currentTCPListeners(port), platform::tcpListeners(port));
  }
  EXPECT_EQ(platform::currentTCPListeners(ours->port).size(), ourIPv6 ? 2U : 1U);
  if (foreign && foreign->port() > 0) {
    EXPECT_EQ(platform::currentTCPListeners(foreign->port()).at(0).ownerUID, kNobody);
  }
}

// The rule every send runs: at least one listener, and every one of them ours.
TEST(ListenerRule, HoldsOnlyWhenEveryListenerIsOurs) {
  const struct {
    const char* name;
    std::vector<std::string> teams;
    BrokerPeerIdentity::ListenerRuleVerdict verdict;
  } cases[] = {
      {"nobody listens", {}, {false, std::nullopt}},
      {"ours alone", {"uid:1000"}, {true, std::nullopt}},
      {"ours on both families", {"uid:1000", "uid:1000"}, {true, std::nullopt}},
      {"another user's beside ours", {"uid:1000", "uid:65534"}, {false, "uid:65534"}},
      {"another user's alone", {"uid:65534"}, {false, "uid:65534"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BrokerPeerIdentity::judgeListeners(c.teams, "uid:1000"), c.verdict) << c.name;
  }

  auto ours = bindLoopback(AF_INET, SOCK_STREAM, 0);
  auto boundOnly = bindLoopback(AF_INET, SOCK_STREAM, 0, false);
  ASSERT_TRUE(ours && boundOnly) << std::strerror(errno);
  EXPECT_TRUE(BrokerPeerIdentity::brokerListenersAreOurs(ours->port));
  EXPECT_FALSE(BrokerPeerIdentity::brokerListenersAreOurs(boundOnly->port));
}

}  // namespace
}  // namespace orv
