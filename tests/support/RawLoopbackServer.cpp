#include "tests/support/RawLoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace orv::test {

namespace {

// Waits up to 20 ms for `descriptor` to be readable, so the thread sees `stopping` soon.
bool readable(int descriptor) {
  pollfd entry{descriptor, POLLIN, 0};
  return ::poll(&entry, 1, 20) > 0;
}

// The declared body length of a request head, 0 when none is declared.
size_t declaredLength(const std::string& head) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t field = lower.find("\r\ncontent-length:");
  return field == std::string::npos ? 0 : std::stoul(lower.substr(field + 17));
}

// Whether a request head asks for its connection to close after the answer.
bool asksToClose(const std::string& head) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("\r\nconnection: close\r\n") != std::string::npos;
}

}  // namespace

RawLoopbackServer::RawLoopbackServer(Decide decide) : decide_(std::move(decide)) {
  // Never blocks in accept: the thread must come back to see that it is to let the socket go.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Another program may take the port as soon as this one stops listening, its connections open or not.
  const int yes = 1;
  if (listener_ >= 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(listener_, 16) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the raw loopback server could not listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawLoopbackServer::~RawLoopbackServer() {
  stopping_ = true;
  thread_.join();
}

std::vector<std::string> RawLoopbackServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void RawLoopbackServer::stopListening() {
  std::unique_lock lock(listenerMutex_);
  if (!listening_) return;
  listening_ = false;
  // The server's thread closes the socket itself, so that it never waits on a descriptor that another
  // socket may have by then; woken at once, it has let go of it when this returns.
  ::shutdown(listener_, SHUT_RDWR);
  listenerClosed_.wait(lock, [this] { return listener_ < 0; });
}

void RawLoopbackServer::closeListener() {
  const std::lock_guard lock(listenerMutex_);
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  listening_ = false;
  listenerClosed_.notify_all();
}

void RawLoopbackServer::serve() {
  while (!stopping_) {
    bool listening = false;
    {
      const std::lock_guard lock(listenerMutex_);
      listening = listening_;
    }
    if (!listening) {
      closeListener();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (!readable(listener_)) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ++connections_;
    const std::lock_guard lock(mutex_);
    connectionThreads_.emplace_back([this, connection] {
      serveConnection(connection);
      ::close(connection);
    });
  }
  // Before the connections end: one of them may be waiting in `stopListening`.
  closeListener();
  // No new connection threads start once `stopping_` is seen.
  for (std::thread& thread : connectionThreads_) thread.join();
}

void RawLoopbackServer::serveConnection(int connection) {
  std::string received;
  while (!stopping_) {
    const size_t headEnd = received.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      const std::string head = received.substr(0, headEnd + 4);
      const size_t whole = head.size() + declaredLength(head);
      if (received.size() >= whole) {
        received.erase(0, whole);
        size_t index = 0;
        {
          const std::lock_guard lock(mutex_);
          index = requests_.size();
          requests_.push_back(head);
        }
        const Reply reply = decide_(index, head);
        if (reply.kind == Reply::Kind::reset) {
          const linger abort{1, 0};
          ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        if (reply.kind == Reply::Kind::raw) return serveRaw(connection, reply);
        if (reply.kind != Reply::Kind::answer) return;
        const bool closing = asksToClose(head);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType +
                                   "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                   (closing ? "\r\nConnection: close" : "") + "\r\n\r\n" + reply.body;
        if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0 || closing) return;
        continue;
      }
    }
    if (!readable(connection)) continue;
    char buffer[4096];
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    received.append(buffer, static_cast<size_t>(count));
  }
}

bool RawLoopbackServer::sendAll(int connection, const std::string& data) const {
  size_t written = 0;
  while (written < data.size()) {
    if (stopping_) return false;
    // Never blocked for long: a client that stops reading must not hold the server's end.
    pollfd entry{connection, POLLOUT, 0};
    if (::poll(&entry, 1, 20) <= 0) continue;
    if (entry.revents & (POLLERR | POLLHUP)) return false;
    const ssize_t count = ::send(connection, data.data() + written, data.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

void RawLoopbackServer::serveRaw(int connection, const Reply& reply) const {
  if (!sendAll(connection, reply.bytes)) return;
  if (!reply.repeated.empty()) {
    // Many pieces to a write, so the client, not this loop, sets the pace.
    std::string batch;
    while (batch.size() < 64 * 1024) batch += reply.repeated;
    while (sendAll(connection, batch)) {
    }
    return;
  }
  if (reply.then == Reply::Then::close) return;
  // Silent until the client closes its end.
  char buffer[4096];
  while (!stopping_) {
    if (!readable(connection)) continue;
    if (::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
  }
}

}  // namespace orv::test
