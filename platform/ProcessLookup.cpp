#include "platform/ProcessLookup.h"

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

// Rows look like "0: 0100007F:1F90 00000000:0000 0A ... uid timeout inode ...": the local port is the
// hexadecimal part after the address, the state the fourth field, uid and inode the eighth and tenth.
void collectListeners(const fs::path& table, int port, std::vector<TCPListener>& listeners) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // column titles
  while (std::getline(in, line)) {
    const auto fields = fieldsOf(line);
    if (fields.size() < 10) continue;
    const size_t colon = fields[1].rfind(':');
    if (colon == std::string_view::npos) continue;
    const auto localPort = parseNumber<uint32_t>(fields[1].substr(colon + 1), 16);
    const auto state = parseNumber<unsigned>(fields[3], 16);
    const auto uid = parseNumber<uint32_t>(fields[7], 10);
    const auto inode = parseNumber<uint64_t>(fields[9], 10);
    if (!localPort || *localPort != static_cast<uint32_t>(port) || state != kListenState || !uid || !inode) continue;
    listeners.push_back({*uid, *inode});
  }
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

// One dump of one address family's LISTEN sockets; false when the kernel refuses it or the answer
// breaks off.
bool dumpListeners(int netlink, int family, uint32_t sequence, int port, std::vector<TCPListener>& listeners) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = sequence;
  message.request.sdiag_family = static_cast<uint8_t>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  // Only the listening table is walked when no other state is asked for.
  message.request.idiag_states = 1U << TCP_LISTEN;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(netlink, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof message)) {
    return false;
  }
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
          if (socket.idiag_state == TCP_LISTEN && ntohs(socket.id.idiag_sport) == port) {
            listeners.push_back({socket.idiag_uid, socket.idiag_inode});
          }
        }
      }
      offset += (header.nlmsg_len + 3U) & ~3U;
    }
  }
}

}  // namespace

std::optional<std::vector<TCPListener>> tcpListenersFromSocketDiagnostics(int port) {
  std::vector<TCPListener> listeners;
  if (port < 1 || port > 65535) return listeners;
  const Descriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (netlink.get() < 0) return std::nullopt;
  if (!dumpListeners(netlink.get(), AF_INET, 1, port, listeners) ||
      !dumpListeners(netlink.get(), AF_INET6, 2, port, listeners)) {
    return std::nullopt;
  }
  return listeners;
}

std::vector<TCPListener> currentTCPListeners(int port) {
  if (auto listeners = tcpListenersFromSocketDiagnostics(port)) return std::move(*listeners);
  return tcpListeners(port);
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
