#include "platform/ProcessLookup.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orv::platform {

namespace {

namespace fs = std::filesystem;

// The kernel's TCP_LISTEN state as /proc/net/tcp writes it (hexadecimal "0A").
constexpr unsigned kListenState = 0x0A;

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    start = line.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

template <typename T>
std::optional<T> parseNumber(std::string_view text, int base) {
  T value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// An IPv6 address in network byte order; IPv4 addresses are held IPv4-mapped (::ffff:a.b.c.d), so that
// an IPv4 socket and an IPv6 socket speaking IPv4 compare alike.
using IPAddress = std::array<uint8_t, 16>;

IPAddress mappedIPv4(const void* networkOrder) {
  IPAddress address{};
  address[10] = 0xff;
  address[11] = 0xff;
  std::memcpy(address.data() + 12, networkOrder, 4);
  return address;
}

bool isMappedIPv4(const IPAddress& address) {
  return std::all_of(address.begin(), address.begin() + 10, [](uint8_t byte) { return byte == 0; }) &&
         address[10] == 0xff && address[11] == 0xff;
}

std::optional<IPAddress> parseIPAddress(const std::string& text) {
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return mappedIPv4(&v4);
  IPAddress v6{};
  if (::inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) return v6;
  return std::nullopt;
}

// The tables write an address as the hexadecimal value of each of its 32-bit words as they lie in memory
// (one word for IPv4, four for IPv6), and the port in hexadecimal after a ":".
std::optional<std::pair<IPAddress, uint16_t>> parseTableEnd(std::string_view field) {
  const size_t colon = field.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto port = parseNumber<uint16_t>(field.substr(colon + 1), 16);
  const std::string_view hex = field.substr(0, colon);
  if (!port || (hex.size() != 8 && hex.size() != 32)) return std::nullopt;
  std::array<uint32_t, 4> words{};
  for (size_t i = 0; i < hex.size() / 8; ++i) {
    const auto word = parseNumber<uint32_t>(hex.substr(i * 8, 8), 16);
    if (!word) return std::nullopt;
    words[i] = *word;
  }
  if (hex.size() == 8) return std::pair{mappedIPv4(&words[0]), *port};
  IPAddress address{};
  std::memcpy(address.data(), words.data(), address.size());
  return std::pair{address, *port};
}

// One socket of /proc/net/tcp or tcp6.
struct TableRow {
  IPAddress localAddress{};
  uint16_t localPort = 0;
  IPAddress remoteAddress{};
  uint16_t remotePort = 0;
  unsigned state = 0;
  uint32_t uid = 0;
  uint64_t inode = 0;
};

// Rows look like "0: 0100007F:1F90 00000000:0000 0A ... uid timeout inode ...": the local and the remote
// end, the state the fourth field, uid and inode the eighth and tenth. Rows that do not parse are passed
// over.
template <typename Visit>
void forEachRow(const fs::path& table, Visit&& visit) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // column titles
  while (std::getline(in, line)) {
    const auto fields = fieldsOf(line);
    if (fields.size() < 10) continue;
    const auto local = parseTableEnd(fields[1]);
    const auto remote = parseTableEnd(fields[2]);
    const auto state = parseNumber<unsigned>(fields[3], 16);
    const auto uid = parseNumber<uint32_t>(fields[7], 10);
    const auto inode = parseNumber<uint64_t>(fields[9], 10);
    if (!local || !remote || !state || !uid || !inode) continue;
    visit(TableRow{local->first, local->second, remote->first, remote->second, *state, *uid, *inode});
  }
}

void collectListeners(const fs::path& table, int port, std::vector<TCPListener>& listeners) {
  forEachRow(table, [&](const TableRow& row) {
    if (row.localPort == port && row.state == kListenState) listeners.push_back({row.uid, row.inode});
  });
}

// The inode of a "socket:[<inode>]" link target; nothing for any other target.
std::optional<uint64_t> socketInode(std::string_view target) {
  constexpr std::string_view prefix = "socket:[";
  if (!target.starts_with(prefix) || !target.ends_with(']')) return std::nullopt;
  return parseNumber<uint64_t>(target.substr(prefix.size(), target.size() - prefix.size() - 1), 10);
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// One readlinkat per open descriptor, relative to the open folder: the walk visits every descriptor of
// most processes, and a path-based link read would add a stat and a path lookup to each.
bool holdsAnyOf(const fs::path& descriptorFolder, const std::set<uint64_t>& inodes) {
  const std::unique_ptr<DIR, DirectoryCloser> folder(::opendir(descriptorFolder.c_str()));
  if (!folder) return false;
  const int folderDescriptor = ::dirfd(folder.get());
  std::array<char, 64> target{};
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_name[0] == '.') continue;
    const ssize_t length = ::readlinkat(folderDescriptor, entry->d_name, target.data(), target.size());
    // Access to a process's descriptors is granted or refused for the process as a whole: one refusal
    // stands for all of them.
    if (length < 0 && (errno == EACCES || errno == EPERM)) return false;
    // A socket's target is far shorter than the buffer; a longer one is no socket.
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) continue;
    const auto inode = socketInode(std::string_view(target.data(), static_cast<size_t>(length)));
    if (inode && inodes.contains(*inode)) return true;
  }
  return false;
}

std::vector<int32_t> processIDs(const fs::path& procRoot) {
  std::vector<int32_t> pids;
  std::error_code error;
  for (fs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().native();
    if (auto pid = parseNumber<int32_t>(name, 10); pid && *pid >= 1) pids.push_back(*pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::optional<uint32_t> realUIDFromStatus(const fs::path& statusFile) {
  std::ifstream in(statusFile);
  std::string line;
  while (std::getline(in, line)) {
    // "Uid:" is followed by the real, effective, saved and file-system uids, in that order.
    if (!line.starts_with("Uid:")) continue;
    const auto fields = fieldsOf(std::string_view(line).substr(4));
    if (fields.empty()) return std::nullopt;
    return parseNumber<uint32_t>(fields[0], 10);
  }
  return std::nullopt;
}

std::optional<ProcessIdentity> identityAt(const fs::path& processFolder) {
  const auto uid = realUIDFromStatus(processFolder / "status");
  if (!uid) return std::nullopt;
  ProcessIdentity identity;
  identity.realUID = *uid;
  const fs::path exe = processFolder / "exe";
  std::error_code error;
  if (fs::path target = fs::read_symlink(exe, error); !error) identity.executablePath = std::move(target);
  // Through the link, so the file the process really runs is judged.
  const fs::file_status status = fs::status(exe, error);
  identity.executableIsProtected = !error && status.type() == fs::file_type::regular &&
                                   (status.permissions() & fs::perms::others_write) == fs::perms::none;
  return identity;
}

// Now less the time since boot (suspended time included, as process start ticks count it): to the
// nanosecond, where /proc/stat's boot time counts whole seconds.
std::chrono::system_clock::time_point bootTime() {
  timespec now{};
  timespec sinceBoot{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
  const auto nanoseconds = [](const timespec& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(nanoseconds(now) - nanoseconds(sinceBoot)));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool sendToKernel(int netlink, const void* message, size_t length) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return ::sendto(netlink, message, length, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
         static_cast<ssize_t>(length);
}

// Reads the kernel's answer to request `sequence`, handing each socket it reports to `visit` until
// `visit` returns false or the answer ends. False when the answer is an error or breaks off.
template <typename Visit>
bool readAnswer(int netlink, uint32_t sequence, Visit&& visit) {
  std::array<char, 32768> buffer{};
  for (;;) {
    const ssize_t received = ::recv(netlink, buffer.data(), buffer.size(), 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return false;
    // The messages of one answer lie one after another, each aligned to four bytes.
    constexpr size_t headerLength = (sizeof(nlmsghdr) + 3) & ~size_t{3};
    const auto length = static_cast<size_t>(received);
    for (size_t offset = 0; offset + sizeof(nlmsghdr) <= length;) {
      nlmsghdr header{};
      std::memcpy(&header, buffer.data() + offset, sizeof header);
      if (header.nlmsg_len < sizeof(nlmsghdr) || offset + header.nlmsg_len > length) return false;
      if (header.nlmsg_seq == sequence) {
        if (header.nlmsg_type == NLMSG_DONE) return true;
        if (header.nlmsg_type == NLMSG_ERROR) return false;
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY && header.nlmsg_len >= headerLength + sizeof(inet_diag_msg)) {
          inet_diag_msg socket{};
          std::memcpy(&socket, buffer.data() + offset + headerLength, sizeof socket);
          if (!visit(socket)) return true;
        }
      }
      offset += (header.nlmsg_len + 3U) & ~3U;
    }
  }
}

// A program for the kernel's socket filter that passes the sockets whose local port is `port`: "at
// least `port`", then "at most `port`". A test moves on by `yes` bytes when it holds and by `no` bytes
// when it does not, and a socket passes when the program ends exactly at its end: each `no` jumps 4 bytes
// past it. The port rides in the `no` field of the operation after its test.
struct PortFilter {
  inet_diag_bc_op atLeast;
  inet_diag_bc_op atLeastPort;
  inet_diag_bc_op atMost;
  inet_diag_bc_op atMostPort;
};

PortFilter portFilter(uint16_t port) {
  constexpr auto operation = static_cast<uint16_t>(sizeof(inet_diag_bc_op));
  constexpr auto test = static_cast<uint16_t>(2 * operation);
  constexpr auto program = static_cast<uint16_t>(sizeof(PortFilter));
  return {
      {INET_DIAG_BC_S_GE, test, static_cast<uint16_t>(program + operation)},
      {INET_DIAG_BC_NOP, 0, port},
      {INET_DIAG_BC_S_LE, test, static_cast<uint16_t>(program - test + operation)},
      {INET_DIAG_BC_NOP, 0, port},
  };
}

// One dump of one address family's LISTEN sockets on `port`; false when the kernel refuses it or the
// answer breaks off. `entriesSent` counts every socket the kernel sent.
bool dumpListeners(int netlink, int family, uint32_t sequence, int port, std::vector<TCPListener>& listeners,
                   size_t& entriesSent) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
    nlattr filterHeader;
    PortFilter filter;
  } message{};
  static_assert(sizeof message == sizeof(nlmsghdr) + sizeof(inet_diag_req_v2) + sizeof(nlattr) + sizeof(PortFilter));
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = sequence;
  message.request.sdiag_family = static_cast<uint8_t>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  // Only the listening table is walked when no other state is asked for. The kernel passes over the
  // listeners of other ports before it runs the filter when the request names the port too.
  message.request.idiag_states = 1U << TCP_LISTEN;
  message.request.id.idiag_sport = htons(static_cast<uint16_t>(port));
  message.filterHeader.nla_len = sizeof(nlattr) + sizeof(PortFilter);
  message.filterHeader.nla_type = INET_DIAG_REQ_BYTECODE;
  message.filter = portFilter(static_cast<uint16_t>(port));
  if (!sendToKernel(netlink, &message, sizeof message)) return false;
  return readAnswer(netlink, sequence, [&](const inet_diag_msg& socket) {
    ++entriesSent;
    if (socket.idiag_state == TCP_LISTEN && ntohs(socket.id.idiag_sport) == port) {
      listeners.push_back({socket.idiag_uid, socket.idiag_inode});
    }
    return true;
  });
}

// A socket's address as the diagnostics report it: the first word alone for IPv4.
IPAddress reportedAddress(uint8_t family, const uint32_t (&words)[4]) {
  if (family == AF_INET) return mappedIPv4(&words[0]);
  IPAddress address{};
  std::memcpy(address.data(), words, address.size());
  return address;
}

// A connection's two ends as its server end holds them: its local end is the client's remote one.
struct ServerEndAddress {
  IPAddress localAddress{};
  uint16_t localPort = 0;
  IPAddress remoteAddress{};
  uint16_t remotePort = 0;
};

std::optional<ServerEndAddress> serverEndAddress(const TCPConnectionEnds& connection) {
  const auto local = parseIPAddress(connection.localAddress);
  const auto remote = parseIPAddress(connection.remoteAddress);
  if (!local || !remote || connection.localPort == 0 || connection.remotePort == 0) return std::nullopt;
  return ServerEndAddress{*remote, connection.remotePort, *local, connection.localPort};
}

}  // namespace

std::optional<std::vector<TCPListener>> tcpListenersFromSocketDiagnostics(int port, size_t* entriesSent) {
  std::vector<TCPListener> listeners;
  size_t sent = 0;
  if (entriesSent) *entriesSent = 0;
  if (port < 1 || port > 65535) return listeners;
  const Descriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (netlink.get() < 0) return std::nullopt;
  const bool answered = dumpListeners(netlink.get(), AF_INET, 1, port, listeners, sent) &&
                        dumpListeners(netlink.get(), AF_INET6, 2, port, listeners, sent);
  if (entriesSent) *entriesSent = sent;
  if (!answered) return std::nullopt;
  return listeners;
}

std::vector<TCPListener> currentTCPListeners(int port) {
  if (auto listeners = tcpListenersFromSocketDiagnostics(port)) return std::move(*listeners);
  return tcpListeners(port);
}

std::optional<std::optional<TCPServerEnd>> tcpServerEndFromSocketDiagnostics(const TCPConnectionEnds& connection) {
  const auto wanted = serverEndAddress(connection);
  if (!wanted) return std::optional<TCPServerEnd>();
  // An IPv4 connection is asked for as IPv4 whatever the family of its sockets: the kernel then finds an
  // IPv6 socket speaking IPv4 too. Its two ends are both IPv4 or both IPv6.
  const bool isIPv4 = isMappedIPv4(wanted->localAddress);
  if (isIPv4 != isMappedIPv4(wanted->remoteAddress)) return std::optional<TCPServerEnd>();

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // No dump: the kernel looks the one socket up by its four values.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = isIPv4 ? AF_INET : AF_INET6;
  message.request.sdiag_protocol = IPPROTO_TCP;
  inet_diag_sockid& id = message.request.id;
  id.idiag_sport = htons(wanted->localPort);
  id.idiag_dport = htons(wanted->remotePort);
  const size_t skipped = isIPv4 ? 12 : 0;  // an IPv4 address fills the first word alone
  std::memcpy(id.idiag_src, wanted->localAddress.data() + skipped, wanted->localAddress.size() - skipped);
  std::memcpy(id.idiag_dst, wanted->remoteAddress.data() + skipped, wanted->remoteAddress.size() - skipped);
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const Descriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (netlink.get() < 0 || !sendToKernel(netlink.get(), &message, sizeof message)) return std::nullopt;
  std::optional<TCPServerEnd> found;
  const bool answered = readAnswer(netlink.get(), 1, [&](const inet_diag_msg& socket) {
    // Without a connection of these four values the kernel's lookup falls back to a listener of the
    // port: that is no end of this connection, whoever listens there.
    if (socket.idiag_state != TCP_LISTEN && ntohs(socket.id.idiag_sport) == wanted->localPort &&
        ntohs(socket.id.idiag_dport) == wanted->remotePort &&
        reportedAddress(socket.idiag_family, socket.id.idiag_src) == wanted->localAddress &&
        reportedAddress(socket.idiag_family, socket.id.idiag_dst) == wanted->remoteAddress) {
      found = TCPServerEnd{socket.idiag_uid, socket.idiag_inode};
    }
    return false;
  });
  if (!answered) return std::nullopt;
  return found;
}

std::optional<TCPServerEnd> tcpServerEndInTables(const TCPConnectionEnds& connection, const fs::path& procRoot) {
  const auto wanted = serverEndAddress(connection);
  if (!wanted) return std::nullopt;
  std::optional<TCPServerEnd> found;
  for (const char* table : {"tcp", "tcp6"}) {
    forEachRow(procRoot / "net" / table, [&](const TableRow& row) {
      if (!found && row.state != kListenState && row.localAddress == wanted->localAddress &&
          row.localPort == wanted->localPort && row.remoteAddress == wanted->remoteAddress &&
          row.remotePort == wanted->remotePort) {
        found = TCPServerEnd{row.uid, row.inode};
      }
    });
  }
  return found;
}

// The kernel says "no such socket" in the words it uses for "no TCP diagnostics here": the tables then
// tell which it meant.
std::optional<TCPServerEnd> tcpServerEnd(const TCPConnectionEnds& connection) {
  if (auto answer = tcpServerEndFromSocketDiagnostics(connection)) return *answer;
  return tcpServerEndInTables(connection);
}

std::vector<TCPListener> tcpListeners(int port, const fs::path& procRoot) {
  std::vector<TCPListener> listeners;
  if (port < 1 || port > 65535) return listeners;
  collectListeners(procRoot / "net" / "tcp", port, listeners);
  collectListeners(procRoot / "net" / "tcp6", port, listeners);
  return listeners;
}

std::optional<int32_t> resolveListeningPID(int port, const fs::path& procRoot) {
  std::set<uint64_t> inodes;
  for (const TCPListener& listener : tcpListeners(port, procRoot)) inodes.insert(listener.inode);
  if (inodes.empty()) return std::nullopt;
  for (int32_t pid : processIDs(procRoot)) {
    if (holdsAnyOf(procRoot / std::to_string(pid) / "fd", inodes)) return pid;
  }
  return std::nullopt;
}

std::optional<ProcessIdentity> processIdentity(int32_t pid, const fs::path& procRoot) {
  if (pid < 1) return std::nullopt;
  return identityAt(procRoot / std::to_string(pid));
}

std::optional<ProcessIdentity> ownProcessIdentity(const fs::path& procRoot) { return identityAt(procRoot / "self"); }

// "pid (name) state ppid ...": the name may hold blanks and parentheses itself, so the fields are
// counted from the last ")"; the start ticks are the 22nd field.
std::optional<ProcessStatus> processStatus(int32_t pid, const fs::path& procRoot) {
  if (pid < 1) return std::nullopt;
  std::ifstream in(procRoot / std::to_string(pid) / "stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const size_t open = line.find(" (");
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open + 2) return std::nullopt;
  const auto fields = fieldsOf(std::string_view(line).substr(close + 1));
  if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
  const auto ticks = parseNumber<uint64_t>(fields[19], 10);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!ticks || perSecond <= 0) return std::nullopt;
  const auto hz = static_cast<uint64_t>(perSecond);
  const auto sinceBoot = std::chrono::seconds(*ticks / hz) + std::chrono::nanoseconds(*ticks % hz * 1'000'000'000 / hz);
  return ProcessStatus{
      .state = fields[0][0],
      .command = line.substr(open + 2, close - open - 2),
      .startTime = bootTime() + std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceBoot),
  };
}

}  // namespace orv::platform
