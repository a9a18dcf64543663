#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Who is behind a local TCP port, read from /proc. Linux has no code signatures, so the user a
// process runs as is the strongest identity we can compare a peer on.
namespace orv::platform {

// One TCP socket in the LISTEN state, as /proc/net/tcp or /proc/net/tcp6 lists it.
struct TCPListener {
  uint32_t ownerUID = 0;  // the user that created the socket
  uint64_t inode = 0;

  bool operator==(const TCPListener&) const = default;
};

// Every TCP listener on `port`, IPv4 and IPv6, on any local address, of this network namespace.
// UDP sockets and TCP sockets in any other state (connected ones included) never count. A port
// outside 1 to 65535 gives none, and nothing is read for it.
std::vector<TCPListener> tcpListeners(int port, const std::filesystem::path& procRoot = "/proc");

// The same listeners asked of the kernel's socket diagnostics (a netlink dump of LISTEN sockets only),
// which costs a small fraction of reading the /proc tables: those make the kernel walk every
// established socket too. The request carries a filter on the port, so the kernel sends the port's
// listeners alone however many other sockets listen. Nothing when the kernel refuses the query (no
// netlink in a sandbox, the diagnostics module missing). `entriesSent`, when given, receives how many
// sockets the kernel sent, before the port is checked here again.
std::optional<std::vector<TCPListener>> tcpListenersFromSocketDiagnostics(int port, size_t* entriesSent = nullptr);

// The port's listeners as they are now: from the socket diagnostics, or from the /proc tables where
// the kernel refuses those. Fast enough to run before every request.
std::vector<TCPListener> currentTCPListeners(int port);

// One TCP connection of this process as its client end sees it. Addresses are numeric text
// ("127.0.0.1", "::1", "::ffff:127.0.0.1").
struct TCPConnectionEnds {
  std::string localAddress;
  uint16_t localPort = 0;
  std::string remoteAddress;
  uint16_t remotePort = 0;
};

// The server end of such a connection, as the kernel knows it.
struct TCPServerEnd {
  // The user the socket is recorded for. Only meaningful with an inode: a connection no process has
  // accepted yet reports 0 on some kernels and its listener's user on others.
  uint32_t ownerUID = 0;
  uint64_t inode = 0;  // 0 while no process has accepted it (or after its process closed it)

  bool operator==(const TCPServerEnd&) const = default;
};

// The socket whose local end is the connection's remote end and whose remote end is its local end, looked
// up by both addresses and ports in one exact socket-diagnostics query (no dump). Nothing when the kernel
// has no such socket. Where the kernel refuses socket diagnostics, the /proc tables are read instead and
// matched on all four. IPv4, IPv6 and IPv4-mapped IPv6 ends all name the same sockets.
std::optional<TCPServerEnd> tcpServerEnd(const TCPConnectionEnds& connection);

// The exact query alone. Nothing when the kernel gives no answer to go by: it refuses the query, or it
// reports no socket at all, which is also how it answers when its TCP diagnostics are missing. An empty
// answer when its lookup met only a listener of the port, and for ends that can name no connection (no
// numeric address, no port, one end IPv4 and the other IPv6).
std::optional<std::optional<TCPServerEnd>> tcpServerEndFromSocketDiagnostics(const TCPConnectionEnds& connection);

// The same lookup in /proc/net/tcp and tcp6; nothing when neither table has a socket of this connection.
std::optional<TCPServerEnd> tcpServerEndInTables(const TCPConnectionEnds& connection,
                                                 const std::filesystem::path& procRoot = "/proc");

// The first process, in ascending pid order, that holds one of the port's listeners among its
// open descriptors. Processes whose descriptors we may not read are passed over.
std::optional<int32_t> resolveListeningPID(int port, const std::filesystem::path& procRoot = "/proc");

// What /proc tells about one process.
struct ProcessIdentity {
  uint32_t realUID = 0;
  std::optional<std::filesystem::path> executablePath;
  // The main executable is a regular file that no user outside its owner and group may rewrite.
  bool executableIsProtected = false;

  bool operator==(const ProcessIdentity&) const = default;
};

// Nothing when the process's status cannot be read (gone, or hidden from us).
std::optional<ProcessIdentity> processIdentity(int32_t pid, const std::filesystem::path& procRoot = "/proc");

// The same for the running process, through /proc/self.
std::optional<ProcessIdentity> ownProcessIdentity(const std::filesystem::path& procRoot = "/proc");

// What a process's /proc/<pid>/stat line tells.
struct ProcessStatus {
  // The kernel's state letter: 'R' running, 'S' sleeping, 'Z' ended but not yet reaped, ...
  char state = 0;
  // The kernel's short name of what it runs: the executable's file name, cut to 15 bytes.
  std::string command;
  // Its start ticks after boot, plus the time the system booted.
  std::chrono::system_clock::time_point startTime;

  bool hasEnded() const { return state == 'Z' || state == 'X'; }
};

// Nothing when the line cannot be read (the process is gone and reaped, or hidden from us) or does not
// parse.
std::optional<ProcessStatus> processStatus(int32_t pid, const std::filesystem::path& procRoot = "/proc");

}  // namespace orv::platform
