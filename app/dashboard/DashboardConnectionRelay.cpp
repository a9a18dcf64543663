#include "app/dashboard/DashboardConnectionRelay.h"

#include "core/BrokerPeerIdentity.h"
#include "support/Environment.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kEngineFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
// The switches by which the engine would be told to use another proxy, or none.
constexpr std::array<std::string_view, 5> kProxySwitches{"proxy-server", "proxy-bypass-list", "proxy-pac-url",
                                                         "proxy-auto-detect", "no-proxy-server"};

// A client has this long for its greeting and request; a destination this long to take the connection.
constexpr auto kHandshakeLimit = 30s;
constexpr auto kConnectLimit = 30s;
// How long, and for how much, a refused client is heard out before its connection closes.
constexpr auto kRefusalDrain = 1s;
constexpr size_t kRefusalDrainBytes = 64 * 1024;
// What the relay waits for its open connections when it goes.
constexpr auto kQuitLimit = 1s;
// The most connections open at once, each with two buffers; further clients wait in the listening
// socket's backlog, unread, until one ends.
constexpr size_t kMostConnections = 256;

// The flags as the engine splits them: at blanks, with double quotes grouping (and dropped).
std::vector<std::string> splitEngineFlags(std::string_view flags) {
  std::vector<std::string> arguments;
  std::string argument;
  bool quoted = false;
  bool inArgument = false;
  for (const char c : flags) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == ' ' && !quoted) {
      if (inArgument) arguments.push_back(std::move(argument));
      argument.clear();
      inArgument = false;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(argument));
  return arguments;
}

// The engine takes "--name", "-name", "--name=value" and "-name=value" as switches.
bool isProxySwitch(std::string_view argument) {
  if (argument.starts_with("--")) {
    argument.remove_prefix(2);
  } else if (argument.starts_with("-")) {
    argument.remove_prefix(1);
  } else {
    return false;
  }
  std::string name(argument.substr(0, argument.find('=')));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(kProxySwitches.begin(), kProxySwitches.end(), name) != kProxySwitches.end();
}

// Loopback or unspecified, IPv4 or IPv6, with IPv4-mapped IPv6 turned into IPv4 first.
bool isThisMachine(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const uint32_t host = ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
    return (host >> 24) == 127 || host == 0;
  }
  if (address.ss_family == AF_INET6) {
    const in6_addr& host = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&host) || IN6_IS_ADDR_UNSPECIFIED(&host);
  }
  return false;
}

uint16_t portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

socklen_t lengthOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

sockaddr_storage ipv4(const in_addr& host, uint16_t port) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_addr = host;
  address.sin_port = htons(port);
  return storage;
}

sockaddr_storage ipv6(const in6_addr& host, uint16_t port) {
  if (IN6_IS_ADDR_V4MAPPED(&host)) {
    in_addr mapped{};
    std::memcpy(&mapped, &host.s6_addr[12], 4);
    return ipv4(mapped, port);
  }
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in6&>(storage);
  address.sin6_family = AF_INET6;
  address.sin6_addr = host;
  address.sin6_port = htons(port);
  return storage;
}

std::string numericHost(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof(text));
  } else {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof(text));
  }
  return text;
}

// Both ends of a connected socket, as its own side sees them.
std::optional<platform::TCPConnectionEnds> endsOf(int socket) {
  sockaddr_storage local{};
  sockaddr_storage remote{};
  socklen_t localLength = sizeof(local);
  socklen_t remoteLength = sizeof(remote);
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return std::nullopt;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0) return std::nullopt;
  return platform::TCPConnectionEnds{numericHost(local), portOf(local), numericHost(remote), portOf(remote)};
}

// The addresses a requested name stands for, in the order to try. The engine sends every destination
// as a name, IP literals included; "localhost" and names under it are this machine's loopback without
// asking the resolver, as the engine itself takes them.
std::vector<sockaddr_storage> resolve(std::string name, uint16_t port) {
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  in_addr v4{};
  in6_addr v6{};
  if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) return {ipv4(v4, port)};
  if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) return {ipv6(v6, port)};
  std::string lowered = name;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lowered.ends_with('.')) lowered.pop_back();
  if (lowered == "localhost" || lowered.ends_with(".localhost")) {
    ::inet_pton(AF_INET, "127.0.0.1", &v4);
    return {ipv4(v4, port), ipv6(in6addr_loopback, port)};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<sockaddr_storage> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      addresses.push_back(ipv4(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, port));
    } else if (entry->ai_family == AF_INET6) {
      addresses.push_back(ipv6(reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, port));
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

// Closes with a reset rather than an orderly end.
void closeWithReset(int socket) {
  const linger abort{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  ::close(socket);
}

// A socket of one connection: closed with a reset when whatever was to carry or end it could not (the
// work failed part way), unless it was handed on to what closes it.
class ConnectionSocket {
 public:
  explicit ConnectionSocket(int socket) : socket_(socket) {}
  ~ConnectionSocket() {
    if (socket_ >= 0) closeWithReset(socket_);
  }
  ConnectionSocket(const ConnectionSocket&) = delete;
  ConnectionSocket& operator=(const ConnectionSocket&) = delete;

  int get() const { return socket_; }
  // For what closes it from now on.
  int handOn() { return std::exchange(socket_, -1); }

 private:
  int socket_;
};

// The buffers of one connection's two directions.
using Buffers = std::array<std::vector<uint8_t>, 2>;

// SOCKS5 reply codes.
enum Reply : uint8_t {
  succeeded = 0x00,
  generalFailure = 0x01,
  notAllowed = 0x02,
  hostUnreachable = 0x04,
  connectionRefused = 0x05,
  commandNotSupported = 0x07,
  addressTypeNotSupported = 0x08,
};

}  // namespace

struct DashboardConnectionRelay::Watch::Registry {
  struct Watcher {
    uint16_t port = 0;
    std::function<void()> refused;
    bool reported = false;
  };
  std::mutex mutex;
  std::set<uint16_t> checkedPorts;
  std::map<uint64_t, Watcher> watchers;
  uint64_t nextId = 1;

  bool checks(uint16_t port) {
    const std::lock_guard lock(mutex);
    return checkedPorts.contains(port);
  }
  void reportRefused(uint16_t port) {
    const std::lock_guard lock(mutex);
    for (auto& [id, watcher] : watchers) {
      if (watcher.port != port || watcher.reported) continue;
      watcher.reported = true;
      if (watcher.refused) watcher.refused();
    }
  }
};

struct DashboardConnectionRelay::State {
  Options options;
  int listener = -1;
  uint16_t port = 0;
  // Readable once the relay goes: every wait of the relay watches it.
  int wake = -1;
  std::shared_ptr<Watch::Registry> registry = std::make_shared<Watch::Registry>();
  std::once_flag served;
  bool serving = false;
  std::thread acceptor;
  std::mutex mutex;
  // Told when a connection ends and when the relay goes.
  std::condition_variable changed;
  size_t open = 0;
  bool going = false;
  // Whether the last connection's thread could not be started: a run of such failures is logged once.
  bool threadsFailing = false;

  ~State() {
    if (listener >= 0) ::close(listener);
    if (wake >= 0) ::close(wake);
  }

  // Waits until `socket` is ready for `events`, the relay goes, or `deadline` passes.
  bool waitFor(int socket, short events, Clock::time_point deadline) const {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      std::array<pollfd, 2> entries{pollfd{socket, events, 0}, pollfd{wake, POLLIN, 0}};
      const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || entries[1].revents != 0) return false;
      return true;
    }
  }

  bool readExactly(int socket, uint8_t* into, size_t count, Clock::time_point deadline) const {
    size_t got = 0;
    while (got < count) {
      if (!waitFor(socket, POLLIN, deadline)) return false;
      const ssize_t n = ::recv(socket, into + got, count - got, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return false;
      }
      got += static_cast<size_t>(n);
    }
    return true;
  }

  static bool writeAll(int socket, const uint8_t* bytes, size_t count) {
    size_t sent = 0;
    while (sent < count) {
      const ssize_t n = ::send(socket, bytes + sent, count - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Ends a client connection after a refusal: what the client sent past its request is read and
  // dropped for a moment, so that the refusal reaches it rather than a reset for unread bytes.
  void closeRefused(int client) const {
    ::shutdown(client, SHUT_WR);
    const auto deadline = Clock::now() + kRefusalDrain;
    std::array<uint8_t, 4096> scratch{};
    size_t dropped = 0;
    while (dropped < kRefusalDrainBytes && waitFor(client, POLLIN, deadline)) {
      const ssize_t n = ::recv(client, scratch.data(), scratch.size(), MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0) dropped += static_cast<size_t>(n);
    }
    ::close(client);
  }

  static void reply(int client, Reply code, const sockaddr_storage* bound = nullptr) {
    std::vector<uint8_t> message{0x05, code, 0x00};
    if (bound != nullptr && bound->ss_family == AF_INET6) {
      const auto& address = reinterpret_cast<const sockaddr_in6&>(*bound);
      message.push_back(0x04);
      message.insert(message.end(), address.sin6_addr.s6_addr, address.sin6_addr.s6_addr + 16);
      const uint16_t port = address.sin6_port;
      message.insert(message.end(), reinterpret_cast<const uint8_t*>(&port),
                     reinterpret_cast<const uint8_t*>(&port) + 2);
    } else {
      sockaddr_in address{};
      if (bound != nullptr) address = reinterpret_cast<const sockaddr_in&>(*bound);
      message.push_back(0x01);
      const auto* host = reinterpret_cast<const uint8_t*>(&address.sin_addr.s_addr);
      message.insert(message.end(), host, host + 4);
      const uint16_t port = address.sin_port;
      message.insert(message.end(), reinterpret_cast<const uint8_t*>(&port),
                     reinterpret_cast<const uint8_t*>(&port) + 2);
    }
    writeAll(client, message.data(), message.size());
  }

  // The greeting: version 5 and "no authentication" among the methods offered.
  bool greet(int client, Clock::time_point deadline) const {
    std::array<uint8_t, 2> head{};
    if (!readExactly(client, head.data(), head.size(), deadline)) return false;
    std::array<uint8_t, 255> methods{};
    const bool wellFormed = head[0] == 0x05 && head[1] > 0 && readExactly(client, methods.data(), head[1], deadline);
    const bool noAuthentication =
        wellFormed && std::find(methods.begin(), methods.begin() + head[1], 0x00) != methods.begin() + head[1];
    const std::array<uint8_t, 2> answer{0x05, static_cast<uint8_t>(noAuthentication ? 0x00 : 0xFF)};
    writeAll(client, answer.data(), answer.size());
    return noAuthentication;
  }

  // The request: a CONNECT to a name or address. Replies to what it refuses; nothing when it did.
  std::optional<std::vector<sockaddr_storage>> request(int client, Clock::time_point deadline) const {
    std::array<uint8_t, 4> head{};
    if (!readExactly(client, head.data(), head.size(), deadline)) return std::nullopt;
    if (head[0] != 0x05 || head[2] != 0x00) {
      reply(client, generalFailure);
      return std::nullopt;
    }
    if (head[1] != 0x01) {
      reply(client, commandNotSupported);
      return std::nullopt;
    }
    std::array<uint8_t, 2> portBytes{};
    switch (head[3]) {
      case 0x01: {
        in_addr host{};
        if (!readExactly(client, reinterpret_cast<uint8_t*>(&host), 4, deadline) ||
            !readExactly(client, portBytes.data(), 2, deadline))
          return std::nullopt;
        return std::vector<sockaddr_storage>{ipv4(host, static_cast<uint16_t>(portBytes[0] << 8 | portBytes[1]))};
      }
      case 0x04: {
        in6_addr host{};
        if (!readExactly(client, host.s6_addr, 16, deadline) || !readExactly(client, portBytes.data(), 2, deadline))
          return std::nullopt;
        return std::vector<sockaddr_storage>{ipv6(host, static_cast<uint16_t>(portBytes[0] << 8 | portBytes[1]))};
      }
      case 0x03: {
        uint8_t length = 0;
        std::array<uint8_t, 255> name{};
        if (!readExactly(client, &length, 1, deadline) || length == 0 ||
            !readExactly(client, name.data(), length, deadline) || !readExactly(client, portBytes.data(), 2, deadline))
          return std::nullopt;
        std::vector<sockaddr_storage> addresses = resolve(std::string(name.begin(), name.begin() + length),
                                                          static_cast<uint16_t>(portBytes[0] << 8 | portBytes[1]));
        if (addresses.empty()) {
          reply(client, hostUnreachable);
          return std::nullopt;
        }
        return addresses;
      }
      default: reply(client, addressTypeNotSupported); return std::nullopt;
    }
  }

  // A new connection to `address`; -1 with `refusedByPeer` set when nothing listens there.
  int dial(const sockaddr_storage& address, bool& refusedByPeer) const {
    refusedByPeer = false;
    const int upstream = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (upstream < 0) return -1;
    if (::connect(upstream, reinterpret_cast<const sockaddr*>(&address), lengthOf(address)) != 0 &&
        errno != EINPROGRESS) {
      refusedByPeer = errno == ECONNREFUSED;
      ::close(upstream);
      return -1;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (!waitFor(upstream, POLLOUT, Clock::now() + kConnectLimit) ||
        ::getsockopt(upstream, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      refusedByPeer = error == ECONNREFUSED;
      ::close(upstream);
      return -1;
    }
    return upstream;
  }

  // Carries bytes both ways until both directions have ended, one side resets, or the relay goes.
  void pump(int client, int upstream, Buffers buffers) const {
    struct Direction {
      int from;
      int to;
      std::vector<uint8_t> buffer;
      size_t begin = 0;
      size_t end = 0;
      bool ended = false;     // its source sent its last byte
      bool passedOn = false;  // and the end went on to the other side
    };
    std::array<Direction, 2> directions{Direction{client, upstream, std::move(buffers[0])},
                                        Direction{upstream, client, std::move(buffers[1])}};
    const auto resetBoth = [&] {
      closeWithReset(client);
      closeWithReset(upstream);
    };
    for (;;) {
      if (directions[0].passedOn && directions[1].passedOn) break;
      std::array<pollfd, 3> entries{pollfd{client, 0, 0}, pollfd{upstream, 0, 0}, pollfd{wake, POLLIN, 0}};
      for (const Direction& direction : directions) {
        pollfd& source = entries[direction.from == client ? 0 : 1];
        pollfd& target = entries[direction.to == client ? 0 : 1];
        if (!direction.ended && direction.end < direction.buffer.size()) source.events |= POLLIN;
        if (direction.end > direction.begin) target.events |= POLLOUT;
      }
      // A side with nothing to do is left out, or its hang-up would wake the loop again and again.
      for (size_t side = 0; side < 2; ++side) {
        if (entries[side].events == 0) entries[side].fd = -1;
      }
      if (::poll(entries.data(), entries.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (entries[2].revents != 0) break;
      for (Direction& direction : directions) {
        const short sourceEvents = entries[direction.from == client ? 0 : 1].revents;
        const short targetEvents = entries[direction.to == client ? 0 : 1].revents;
        if (!direction.ended && direction.end < direction.buffer.size() &&
            (sourceEvents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          const ssize_t n = ::recv(direction.from, direction.buffer.data() + direction.end,
                                   direction.buffer.size() - direction.end, MSG_DONTWAIT);
          if (n > 0) {
            direction.end += static_cast<size_t>(n);
          } else if (n == 0) {
            direction.ended = true;
          } else if (errno != EAGAIN && errno != EINTR) {
            resetBoth();  // a reset (or a failure) of one side reaches the other as a reset
            return;
          }
        }
        if (direction.end > direction.begin && (targetEvents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
          const ssize_t n = ::send(direction.to, direction.buffer.data() + direction.begin,
                                   direction.end - direction.begin, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            direction.begin += static_cast<size_t>(n);
          } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            resetBoth();
            return;
          }
        }
        if (direction.begin == direction.end) direction.begin = direction.end = 0;
        if (direction.ended && direction.end == 0 && !direction.passedOn) {
          direction.passedOn = true;
          ::shutdown(direction.to, SHUT_WR);
        }
      }
    }
    ::close(client);
    ::close(upstream);
  }

  // Says what failed in the relay, and why; never throws, as it runs where nothing may.
  void log(const char* what, const std::exception& failure) const noexcept {
    try {
      if (options.log) options.log->write({"com.orvane.mac", "dashboard", std::string(what) + ": " + failure.what()});
    } catch (const std::exception&) {
      // Out of memory even for the entry: nothing more to do.
    }
  }

  // Whether the client is a program of this user; what the kernel says of its socket, one request.
  bool clientIsOurs(int client) const {
    const std::optional<platform::TCPConnectionEnds> clientEnds = endsOf(client);
    return clientEnds && options.clientIsOurs && options.clientIsOurs(*clientEnds);
  }

  // A client of this user, from its greeting on. Whatever fails part way (a name, memory) leaves nothing
  // open: the client and any connection dialled for it are reset as the failure passes.
  void relay(ConnectionSocket& client) const {
    const auto deadline = Clock::now() + kHandshakeLimit;
    if (!greet(client.get(), deadline)) {
      closeRefused(client.handOn());
      return;
    }
    const std::optional<std::vector<sockaddr_storage>> addresses = request(client.get(), deadline);
    if (!addresses) {
      closeRefused(client.handOn());
      return;
    }
    for (const sockaddr_storage& address : *addresses) {
      bool refusedByPeer = false;
      ConnectionSocket upstream(dial(address, refusedByPeer));
      if (upstream.get() < 0) {
        if (refusedByPeer) continue;  // nothing listens there: the name's next address
        break;
      }
      const uint16_t destinationPort = portOf(address);
      if (isThisMachine(address) && registry->checks(destinationPort)) {
        const std::optional<platform::TCPConnectionEnds> ends = endsOf(upstream.get());
        if (!ends || !options.reachesOurBroker || !options.reachesOurBroker(*ends)) {
          // Refused: the listener gets no byte, the page a failure; no other address is tried.
          closeWithReset(upstream.handOn());
          reply(client.get(), notAllowed);
          registry->reportRefused(destinationPort);
          closeRefused(client.handOn());
          return;
        }
      }
      // Had before the client hears it succeeded: a connection it is told of can carry.
      Buffers buffers{std::vector<uint8_t>(options.bufferBytes), std::vector<uint8_t>(options.bufferBytes)};
      sockaddr_storage bound{};
      socklen_t length = sizeof(bound);
      ::getsockname(upstream.get(), reinterpret_cast<sockaddr*>(&bound), &length);
      reply(client.get(), succeeded, &bound);
      pump(client.handOn(), upstream.handOn(), std::move(buffers));
      return;
    }
    reply(client.get(), connectionRefused);
    closeRefused(client.handOn());
  }

  // Serves `client` on a thread of its own, so that a slow name or connect holds up no other. When no
  // thread can be had (the system is out of tasks or memory), that client alone is closed.
  void start(const std::shared_ptr<State>& self, int client) {
    {
      const std::lock_guard lock(mutex);
      ++open;
    }
    try {
      std::thread([self, client] {
        try {
          ConnectionSocket owned(client);
          self->relay(owned);
        } catch (const std::exception& failure) {
          // Running out of memory, say: its sockets were reset as the failure passed.
          self->log("a dashboard connection ended in the relay", failure);
        }
        const std::lock_guard lock(self->mutex);
        --self->open;
        self->changed.notify_all();
      }).detach();
    } catch (const std::exception& failure) {
      ::close(client);
      bool first = false;
      {
        const std::lock_guard lock(mutex);
        --open;
        first = !threadsFailing;
        threadsFailing = true;
      }
      if (first)
        log("the dashboard's connection relay could not start a thread for a connection, which it closed", failure);
      return;
    }
    const std::lock_guard lock(mutex);
    threadsFailing = false;
  }

  void accept(const std::shared_ptr<State>& self) {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open < kMostConnections || going; });
        if (going) return;
      }
      std::array<pollfd, 2> entries{pollfd{listener, POLLIN, 0}, pollfd{wake, POLLIN, 0}};
      if (::poll(entries.data(), entries.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents != 0) return;
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        // Out of descriptors, say: wait a moment rather than spin.
        std::this_thread::sleep_for(50ms);
        continue;
      }
      // Another user's program costs no thread: it is turned away here, before anything is read.
      bool ours = false;
      try {
        ours = clientIsOurs(client);
      } catch (const std::exception& failure) {
        log("the dashboard's connection relay could not check a client, which it closed", failure);
      }
      if (!ours) {
        ::close(client);
        continue;
      }
      start(self, client);
    }
  }
};

std::string relayedEngineFlags(std::string_view userFlags, uint16_t relayPort) {
  std::string flags =
      "--proxy-server=socks5://127.0.0.1:" + std::to_string(relayPort) + " --proxy-bypass-list=<-loopback>";
  for (const std::string& argument : splitEngineFlags(userFlags)) {
    if (isProxySwitch(argument)) continue;
    flags += ' ';
    if (argument.empty() || argument.find(' ') != std::string::npos) {
      flags += '"' + argument + '"';
    } else {
      flags += argument;
    }
  }
  return flags;
}

DashboardConnectionRelay::Options DashboardConnectionRelay::defaultOptions() {
  Options options;
  options.log = platform::makeJournalLogWriter();
  options.reachesOurBroker = BrokerPeerIdentity::connectionReachesOurBroker;
  // The client's end of the connection is the socket the kernel finds with the two ends swapped; a
  // program owns it (it has an inode), and that program's user must be ours.
  options.clientIsOurs = [](const platform::TCPConnectionEnds& ends) {
    const std::optional<platform::TCPServerEnd> clientEnd = platform::tcpServerEnd(ends);
    return clientEnd && clientEnd->inode != 0 && clientEnd->ownerUID == ::getuid();
  };
  return options;
}

DashboardConnectionRelay::DashboardConnectionRelay(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<DashboardConnectionRelay> DashboardConnectionRelay::listen(Options options) {
  auto state = std::make_shared<State>();
  state->options = std::move(options);
  state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  state->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->wake < 0 || state->listener < 0) return nullptr;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(state->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(state->listener, SOMAXCONN) != 0 ||
      ::getsockname(state->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return nullptr;
  state->port = ntohs(address.sin_port);
  return std::unique_ptr<DashboardConnectionRelay>(new DashboardConnectionRelay(std::move(state)));
}

namespace {
DashboardConnectionRelay* processRelay = nullptr;
}  // namespace

std::optional<std::string> DashboardConnectionRelay::installForProcess() {
  if (processRelay != nullptr) return std::nullopt;
  std::unique_ptr<DashboardConnectionRelay> relay = listen();
  if (!relay) return std::string("the dashboard's connection relay could not listen: ") + std::strerror(errno);
  const char* userFlags = ::getenv(kEngineFlagsVariable);
  // Always set: without it the engine would take its switches from the program's own arguments.
  setEnvironmentForThisProcess(kEngineFlagsVariable, relayedEngineFlags(userFlags ? userFlags : "", relay->port()));
  // Never deleted: the relay serves until the process ends.
  processRelay = relay.release();
  return std::nullopt;
}

DashboardConnectionRelay* DashboardConnectionRelay::process() { return processRelay; }

DashboardConnectionRelay::~DashboardConnectionRelay() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->going = true;
  }
  state_->changed.notify_all();
  const uint64_t one = 1;
  if (::write(state_->wake, &one, sizeof(one)) < 0) {
    // The descriptor is ours and open: nothing to do about a failed write but stop waiting for it.
  }
  if (state_->acceptor.joinable()) state_->acceptor.join();
  std::unique_lock lock(state_->mutex);
  // A connection still resolving a name ends when the resolver answers; it holds the state, not the relay.
  state_->changed.wait_for(lock, kQuitLimit, [this] { return state_->open == 0; });
}

uint16_t DashboardConnectionRelay::port() const { return state_->port; }

bool DashboardConnectionRelay::serve() {
  std::call_once(state_->served, [this] {
    try {
      state_->acceptor = std::thread([state = state_] { state->accept(state); });
      state_->serving = true;
    } catch (const std::exception& failure) {
      state_->log("the dashboard's connection relay could not start", failure);
      state_->serving = false;
    }
  });
  return state_->serving;
}

DashboardConnectionRelay::Watch::~Watch() {
  if (const std::shared_ptr<Registry> registry = registry_.lock()) {
    const std::lock_guard lock(registry->mutex);
    registry->watchers.erase(id_);
  }
}

std::unique_ptr<DashboardConnectionRelay::Watch> DashboardConnectionRelay::watchBrokerPort(
    uint16_t brokerPort, std::function<void()> refused) {
  const std::shared_ptr<Watch::Registry>& registry = state_->registry;
  const std::lock_guard lock(registry->mutex);
  const uint64_t id = registry->nextId++;
  registry->checkedPorts.insert(brokerPort);
  registry->watchers.emplace(id, Watch::Registry::Watcher{brokerPort, std::move(refused), false});
  return std::unique_ptr<Watch>(new Watch(registry, id));
}

}  // namespace orv
