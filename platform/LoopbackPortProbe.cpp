/*
 * Probes a loopback TCP port with a non-blocking connect, then polls for writability. A single
 * deadline is fixed at the start, so the timeout bounds the whole probe rather than each wait.
 */
#include "platform/LoopbackPortProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orv::platform {

namespace {

// Waits until the pending connect of `socketFD` settles, or the deadline passes.
bool connectCompletes(int socketFD, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Rounds the time left up, so 0.4 ms left still polls for 1 ms; truncating would give 0 and
    // give up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{socketFD, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    // A signal interrupted poll, so the loop recomputes the time left and waits again.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only means the connect settled; SO_ERROR tells whether it was accepted or
    // refused.
    return ::getsockopt(socketFD, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

}  // namespace

bool loopbackPortIsListening(uint16_t port, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int socketFD = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socketFD < 0) return false;

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  bool accepted = ::connect(socketFD, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // EINTR leaves the connect running in the background, like EINPROGRESS.
  if (!accepted && (errno == EINPROGRESS || errno == EINTR)) accepted = connectCompletes(socketFD, deadline);
  ::close(socketFD);
  return accepted;
}

}  // namespace orv::platform
