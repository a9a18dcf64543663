/*
 * Forks a child that switches to another user, listens on a loopback port, and counts the
 * connections it accepts and the bytes it receives. The child talks to the parent over two pipes.
 * In the constructor, the parent reads a startup errno (0 on success) from the results pipe.
 * `stop()` closes the control pipe, which the child's poll takes as the signal to write its two
 * counts and exit, then reaps the child. Between fork and exit the child uses only system calls
 * and fixed stack arrays.
 */
#include "tests/support/ForeignLoopbackListener.h"

#include "tests/support/ForkedChild.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orv::test {

namespace {

// Runs in the forked child: only system calls, no allocation, no locks.
[[noreturn]] void serveAsForeignUser(int port, uid_t owner, int control, int results) {
  const auto report = [results](const void* data, size_t size) { (void)!::write(results, data, size); };
  // Nothing of the test's own connections stays open here.
  const auto [low, high] = std::minmax(control, results);
  ::close_range(3, static_cast<unsigned>(low) - 1, 0);
  ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
  ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
  // The user switch comes before `socket()`, so the listener is made as the foreign user.
  int error = becomeUser(owner);
  if (error != 0) {
    report(&error, sizeof error);
    ::_exit(0);
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    error = errno != 0 ? errno : EIO;
    report(&error, sizeof error);
    ::_exit(0);
  }
  // Reports 0. The parent's constructor blocks on this, so the port is already listening when the
  // constructor returns.
  report(&error, sizeof error);

  constexpr int most = 64;
  // Slot 0 holds the control pipe, slot 1 the listener, and the rest up to 64 connections. Once
  // all slots are full, new connections wait in the listen backlog.
  pollfd watched[most + 2];
  int count = 2;
  watched[0] = {control, POLLIN, 0};
  watched[1] = {listener, POLLIN, 0};
  size_t connections = 0;
  size_t bytes = 0;
  for (;;) {
    if (::poll(watched, static_cast<nfds_t>(count), -1) < 0) continue;
    // Any event on control ends the loop, including the hang-up seen when the parent closes its
    // end.
    if (watched[0].revents != 0) break;  // the test closed its end
    if ((watched[1].revents & POLLIN) != 0 && count < most + 2) {
      const int connection = ::accept(listener, nullptr, nullptr);
      if (connection >= 0) {
        ++connections;
        watched[count++] = {connection, POLLIN, 0};
      }
    }
    for (int i = 2; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      char buffer[4096];
      // `MSG_DONTWAIT` keeps a readiness report with no data from blocking the loop away from the
      // control pipe.
      const ssize_t read = ::recv(watched[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (read > 0) {
        bytes += static_cast<size_t>(read);
      } else if (read == 0 || errno != EAGAIN) {
        ::close(watched[i].fd);
        watched[i].fd = -1;  // closed by the peer: nothing more comes, and poll passes it over
      }
    }
  }
  // The counts are written only after the loop, so `stop()` must close control before it reads
  // them.
  report(&connections, sizeof connections);
  report(&bytes, sizeof bytes);
  ::_exit(0);
}

bool readWhole(int descriptor, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t read = ::read(descriptor, bytes, size);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    bytes += read;
    size -= static_cast<size_t>(read);
  }
  return true;
}

}  // namespace

ForeignLoopbackListener::ForeignLoopbackListener(int port, uid_t owner) {
  int control[2];
  int results[2];
  // `O_CLOEXEC` keeps these pipe ends out of any program the process later runs.
  if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(results, O_CLOEXEC) != 0) {
    error_ = errno;
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(control[1]);
    ::close(results[0]);
    serveAsForeignUser(port, owner, control[0], results[1]);
  }
  ::close(control[0]);
  ::close(results[1]);
  control_ = control[1];
  results_ = results[0];
  // If fork failed, `error_` takes that errno. If the child ended before writing, `error_` becomes
  // EIO.
  if (child_ < 0 || !readWhole(results_, &error_, sizeof error_)) error_ = child_ < 0 ? errno : EIO;
}

ForeignLoopbackListener::Received ForeignLoopbackListener::stop() {
  if (child_ > 0) {
    ::close(control_);
    control_ = -1;
    // A child that failed to listen wrote only its errno and exited, so it has no counts to read.
    if (listening()) {
      readWhole(results_, &received_.connections, sizeof received_.connections);
      readWhole(results_, &received_.bytes, sizeof received_.bytes);
    }
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  return received_;
}

ForeignLoopbackListener::~ForeignLoopbackListener() {
  stop();
  // When a child ran, `stop()` has already closed control. These close whatever is left, including
  // the results pipe.
  if (control_ >= 0) ::close(control_);
  if (results_ >= 0) ::close(results_);
}

}  // namespace orv::test
