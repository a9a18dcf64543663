#include "tests/core/PeerTrustPrinters.h"
#include "tests/support/TemporaryFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using platform::TCPConnectionEnds;
using platform::TCPListener;
using platform::TCPServerEnd;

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
            "0000000000000000 100 0 0 10 0\n"
            // The client end of row 1's connection.
            "   3: 0100007F:D431 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 223 1 "
            "0000000000000000 20 4 30 10 -1\n");
    test::writeFile(root_ / "net/tcp6",
                    "  sl  local_address                         remote_address                        st tx_queue "
                    "rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                    "   0: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
                    "00000000:00000000 00:00000000 00000000 65534        0 333 1 0000000000000000 100 0 0 10 0\n"
                    // An IPv6 socket speaking IPv4: 127.0.0.1:8080 from 127.0.0.1:54322.
                    "   1: 0000000000000000FFFF00000100007F:1F90 0000000000000000FFFF00000100007F:D432 01 "
                    "00000000:00000000 00:00000000 00000000  1000        0 555 1 0000000000000000 20 4 30 10 -1\n"
                    // [::1]:8080 from [::1]:54323, waiting in the listener's queue.
                    "   2: 00000000000000000000000001000000:1F90 00000000000000000000000001000000:D433 01 "
                    "00000000:00000000 00:00000000 00000000     0        0 0 1 0000000000000000 20 4 30 10 -1\n");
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

// A connection's server end is the row whose local end is the connection's remote one and the other way
// round, whatever family the table writes each address in.
TEST_F(FakeProc, ServerEndsByBothEndsInEitherTable) {
  const struct {
    const char* name;
    TCPConnectionEnds connection;
    std::optional<TCPServerEnd> serverEnd;
  } cases[] = {
      {"IPv4", {"127.0.0.1", 54321, "127.0.0.1", 8080}, TCPServerEnd{1000, 222}},
      {"IPv4 written IPv4-mapped", {"::ffff:127.0.0.1", 54321, "::ffff:127.0.0.1", 8080}, TCPServerEnd{1000, 222}},
      {"IPv4 at an IPv6 socket", {"127.0.0.1", 54322, "127.0.0.1", 8080}, TCPServerEnd{1000, 555}},
      {"IPv6, not yet accepted", {"::1", 54323, "::1", 8080}, TCPServerEnd{0, 0}},
      {"the port's listener is no server end", {"127.0.0.1", 1234, "127.0.0.1", 8080}, std::nullopt},
      {"another local address", {"127.0.0.2", 54321, "127.0.0.1", 8080}, std::nullopt},
      {"another family", {"::1", 54321, "::1", 8080}, std::nullopt},
      {"a name, not an address", {"localhost", 54321, "127.0.0.1", 8080}, std::nullopt},
      {"no port", {"127.0.0.1", 0, "127.0.0.1", 8080}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::tcpServerEndInTables(c.connection, root_), c.serverEnd) << c.name;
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

// A child process that becomes uid 65534 and then does `work`, which tells the parent numbers as it goes
// and returns the descriptors the child holds until the object goes. The child sets its user before it
// creates or accepts a socket, so the kernel records that user as the socket's owner.
class ChildAsNobody {
 public:
  using Tell = std::function<void(int)>;

  explicit ChildAsNobody(std::function<std::vector<FileDescriptor>(const Tell&)> work) {
    int told[2];
    int release[2];
    if (pipe2(told, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(told[0]);
      close(release[1]);
      const Tell tell = [fd = told[1]](int number) {
        if (write(fd, &number, sizeof number) != sizeof number) _exit(1);
      };
      std::vector<FileDescriptor> held;
      if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
        held = work(tell);
      } else {
        tell(-errno);
      }
      char byte;
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(told[1]);
    close(release[0]);
    told_ = FileDescriptor(told[0]);
    release_ = FileDescriptor(release[1]);
  }

  // The child may be waiting for a connection that never came: it is ended, not waited for.
  ~ChildAsNobody() {
    release_ = FileDescriptor();
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  // The next number the child tells, waiting for it: -errno when the child could not become uid 65534,
  // -1 when it is gone.
  int next() {
    int number = -1;
    if (child_ <= 0 || read(told_.get(), &number, sizeof number) != sizeof number) return -1;
    return number;
  }

 private:
  pid_t child_ = -1;
  FileDescriptor told_;
  FileDescriptor release_;
};

// A TCP listener on 127.0.0.1 held by a child of uid 65534, which with `acceptOne` accepts the first
// connection to it.
class ForeignListener {
 public:
  explicit ForeignListener(int port, bool acceptOne = false)
      : child_([port, acceptOne](const ChildAsNobody::Tell& tell) {
          std::vector<FileDescriptor> held;
          auto socket = bindLoopback(AF_INET, SOCK_STREAM, port);
          tell(socket ? socket->port : -1);
          if (!socket) return held;
          if (acceptOne) {
            FileDescriptor accepted(accept(socket->fd.get(), nullptr, nullptr));
            tell(accepted.get() >= 0 ? 1 : -errno);
            held.push_back(std::move(accepted));
          }
          held.push_back(std::move(socket->fd));
          return held;
        }) {
    port_ = child_.next();
  }

  // The bound port; negative when the child could not listen, -EPERM when it could not become uid 65534.
  int port() const { return port_; }
  // With `acceptOne`: waits until the child accepted a connection.
  bool accepted() { return child_.next() == 1; }

 private:
  ChildAsNobody child_;
  int port_ = -1;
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

sockaddr_storage addressOf(int family, const char* text, int port, socklen_t& size) {
  sockaddr_storage address{};
  if (family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, text, &v6->sin6_addr);
    size = sizeof(sockaddr_in6);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, text, &v4->sin_addr);
    size = sizeof(sockaddr_in);
  }
  return address;
}

// A TCP listener of `family` on the address `text` and a free port; an IPv6 one also takes IPv4
// connections where it listens on every address. Nothing when it cannot listen there.
std::optional<BoundSocket> listenAt(int family, const char* text) {
  FileDescriptor fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int off = 0;
  if (fd.get() < 0 || (family == AF_INET6 && setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)) {
    return std::nullopt;
  }
  socklen_t size = 0;
  sockaddr_storage address = addressOf(family, text, 0, size);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd.get(), 4) != 0) return std::nullopt;
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
  const in_port_t bound = family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&address)->sin_port;
  return BoundSocket{std::move(fd), ntohs(bound)};
}

// A TCP socket of `family` connected to the address `text` at `port`; the kernel completes the
// connection whether or not anyone accepts it.
FileDescriptor connectTo(int family, const char* text, int port) {
  FileDescriptor fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  socklen_t size = 0;
  const sockaddr_storage address = addressOf(family, text, port, size);
  if (fd.get() >= 0 && connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0) fd = FileDescriptor();
  return fd;
}

std::pair<std::string, uint16_t> endText(const sockaddr_storage& address) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size());
    return {text.data(), ntohs(v6->sin6_port)};
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
  inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size());
  return {text.data(), ntohs(v4->sin_port)};
}

// The connection of `client` as its own end sees it.
TCPConnectionEnds endsOf(int client) {
  sockaddr_storage local{};
  sockaddr_storage remote{};
  socklen_t size = sizeof local;
  getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
  size = sizeof remote;
  getpeername(client, reinterpret_cast<sockaddr*>(&remote), &size);
  auto [localAddress, localPort] = endText(local);
  auto [remoteAddress, remotePort] = endText(remote);
  return {std::move(localAddress), localPort, std::move(remoteAddress), remotePort};
}

uint64_t inodeOf(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? status.st_ino : 0;
}

struct FamilyCase {
  const char* name;
  int listenerFamily;
  const char* listenAddress;
  int clientFamily;
  const char* dialledAddress;
  const char* seenAddress;  // both ends' address as the client reads it
};

// Named by its case in test listings.
void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.name; }

class RealServerEnd : public ::testing::TestWithParam<FamilyCase> {};

// The server end of a real connection, before and after it is accepted, read from the kernel's
// diagnostics and from the tables alike.
TEST_P(RealServerEnd, QueuedWithoutInodeThenAcceptedWithOwnerAndInode) {
  const FamilyCase& c = GetParam();
  auto listener = listenAt(c.listenerFamily, c.listenAddress);
  if (!listener && (c.listenerFamily == AF_INET6 || c.clientFamily == AF_INET6)) GTEST_SKIP() << "no IPv6 here";
  ASSERT_TRUE(listener) << std::strerror(errno);
  const FileDescriptor client = connectTo(c.clientFamily, c.dialledAddress, listener->port);
  ASSERT_GE(client.get(), 0) << std::strerror(errno);
  const TCPConnectionEnds ends = endsOf(client.get());
  ASSERT_EQ(ends.localAddress, c.seenAddress);
  ASSERT_EQ(ends.remoteAddress, c.seenAddress);
  const auto kernelAnswers = platform::tcpServerEndFromSocketDiagnostics(ends).has_value();

  // Complete but not accepted: in the kernel, with no inode yet.
  const auto queued = platform::tcpServerEnd(ends);
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->inode, 0U);
  EXPECT_EQ(platform::tcpServerEndInTables(ends), queued);

  const FileDescriptor accepted(accept(listener->fd.get(), nullptr, nullptr));
  ASSERT_GE(accepted.get(), 0) << std::strerror(errno);
  const TCPServerEnd ours{getuid(), inodeOf(accepted.get())};
  EXPECT_EQ(platform::tcpServerEnd(ends), ours);
  EXPECT_EQ(platform::tcpServerEndInTables(ends), ours);
  if (kernelAnswers) {
    EXPECT_EQ(platform::tcpServerEndFromSocketDiagnostics(ends), std::optional<std::optional<TCPServerEnd>>(ours));
  }

  // No connection from this port: the listener the lookup meets on its way is no server end.
  TCPConnectionEnds stray = ends;
  stray.localPort = static_cast<uint16_t>(ends.localPort == 65535 ? 1 : ends.localPort + 1);
  EXPECT_EQ(platform::tcpServerEnd(stray), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Families, RealServerEnd,
                         ::testing::Values(FamilyCase{"IPv4", AF_INET, "127.0.0.1", AF_INET, "127.0.0.1", "127.0.0.1"},
                                           FamilyCase{"IPv6", AF_INET6, "::1", AF_INET6, "::1", "::1"},
                                           FamilyCase{"IPv4MappedClient", AF_INET, "127.0.0.1", AF_INET6,
                                                      "::ffff:127.0.0.1", "::ffff:127.0.0.1"},
                                           FamilyCase{"IPv6ServerSpeakingIPv4", AF_INET6, "::", AF_INET, "127.0.0.1",
                                                      "127.0.0.1"}),
                         [](const auto& test) { return std::string(test.param.name); });

// However many other sockets listen, the kernel sends the asked port's listeners alone.
TEST(SocketDiagnostics, TheKernelSendsTheAskedPortsListenersAlone) {
  std::vector<BoundSocket> others;
  for (int i = 0; i < 200; ++i) {
    auto other = bindLoopback(i % 2 == 0 ? AF_INET : AF_INET6, SOCK_STREAM, 0);
    if (!other) other = bindLoopback(AF_INET, SOCK_STREAM, 0);
    ASSERT_TRUE(other) << std::strerror(errno);
    others.push_back(std::move(*other));
  }
  // The asked port on both loopback addresses where there is IPv6, so no other listener can share it.
  std::optional<BoundSocket> ours;
  std::optional<BoundSocket> ourIPv6;
  bool hasIPv6 = true;
  for (int attempt = 0; attempt < 50 && hasIPv6 && !ourIPv6; ++attempt) {
    ours = bindLoopback(AF_INET, SOCK_STREAM, 0);
    ASSERT_TRUE(ours) << std::strerror(errno);
    ourIPv6 = bindLoopback(AF_INET6, SOCK_STREAM, ours->port);
    hasIPv6 = ourIPv6 || errno == EADDRINUSE;
  }
  ASSERT_TRUE(ourIPv6 || !hasIPv6) << "no port is free on both 127.0.0.1 and ::1";

  size_t sent = 0;
  const auto listeners = platform::tcpListenersFromSocketDiagnostics(ours->port, &sent);
  if (!listeners) GTEST_SKIP() << "the kernel refuses socket diagnostics here";
  EXPECT_EQ(*listeners, platform::tcpListeners(ours->port));
  EXPECT_EQ(listeners->size(), hasIPv6 ? 2U : 1U);
  EXPECT_EQ(sent, listeners->size());
}

// The connection rule as the transport runs it, on real connections of this process.
TEST(ConnectionRule, OurListenersConnectionHoldsQueuedAndAccepted) {
  auto listener = bindLoopback(AF_INET, SOCK_STREAM, 0);
  ASSERT_TRUE(listener) << std::strerror(errno);
  const FileDescriptor client = connectTo(AF_INET, "127.0.0.1", listener->port);
  ASSERT_GE(client.get(), 0) << std::strerror(errno);
  const TCPConnectionEnds ends = endsOf(client.get());
  // The broker has not accepted it yet when the check runs.
  EXPECT_TRUE(BrokerPeerIdentity::connectionReachesOurBroker(ends));
  const FileDescriptor accepted(accept(listener->fd.get(), nullptr, nullptr));
  ASSERT_GE(accepted.get(), 0) << std::strerror(errno);
  EXPECT_TRUE(BrokerPeerIdentity::connectionReachesOurBroker(ends));

  // A port with nothing on it: the kernel knows no such connection.
  auto closed = bindLoopback(AF_INET, SOCK_STREAM, 0, false);
  ASSERT_TRUE(closed) << std::strerror(errno);
  const int closedPort = closed->port;
  closed.reset();
  EXPECT_FALSE(BrokerPeerIdentity::connectionReachesOurBroker(
      {"127.0.0.1", ends.localPort, "127.0.0.1", static_cast<uint16_t>(closedPort)}));
}

// Sockets of another user: a child that became uid 65534 listens, accepts, or both.
TEST(ConnectionRule, AnotherUsersListenerOrAcceptedEndIsRefused) {
  {
    SCOPED_TRACE("their listener, not yet accepted");
    ForeignListener foreign(0);
    if (foreign.port() == -EPERM) GTEST_SKIP() << "a child cannot become uid 65534 here (EPERM)";
    ASSERT_GT(foreign.port(), 0);
    const FileDescriptor client = connectTo(AF_INET, "127.0.0.1", foreign.port());
    ASSERT_GE(client.get(), 0) << std::strerror(errno);
    EXPECT_FALSE(BrokerPeerIdentity::connectionReachesOurBroker(endsOf(client.get())));
  }
  {
    SCOPED_TRACE("their listener, accepted by them");
    ForeignListener foreign(0, true);
    ASSERT_GT(foreign.port(), 0);
    const FileDescriptor client = connectTo(AF_INET, "127.0.0.1", foreign.port());
    ASSERT_GE(client.get(), 0) << std::strerror(errno);
    ASSERT_TRUE(foreign.accepted());
    const TCPConnectionEnds ends = endsOf(client.get());
    ASSERT_EQ(platform::tcpServerEnd(ends).value_or(TCPServerEnd{}).ownerUID, kNobody);
    EXPECT_FALSE(BrokerPeerIdentity::connectionReachesOurBroker(ends));
  }
  {
    SCOPED_TRACE("our listener, accepted by them");
    auto listener = bindLoopback(AF_INET, SOCK_STREAM, 0);
    ASSERT_TRUE(listener) << std::strerror(errno);
    ChildAsNobody taker([fd = listener->fd.get()](const ChildAsNobody::Tell& tell) {
      std::vector<FileDescriptor> held;
      held.emplace_back(accept(fd, nullptr, nullptr));
      tell(held.back().get() >= 0 ? 1 : -errno);
      return held;
    });
    const FileDescriptor client = connectTo(AF_INET, "127.0.0.1", listener->port);
    ASSERT_GE(client.get(), 0) << std::strerror(errno);
    ASSERT_EQ(taker.next(), 1);
    EXPECT_FALSE(BrokerPeerIdentity::connectionReachesOurBroker(endsOf(client.get())));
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
