#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <tuple>

namespace orv::test {

namespace {

// Binds a TCP socket to 127.0.0.1 on a port the kernel picks; returns the socket and the port.
std::pair<int, int> bindLoopbackSocket() {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) throw std::runtime_error("socket() failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(descriptor);
    throw std::runtime_error("binding a loopback port failed");
  }
  return {descriptor, ntohs(address.sin_port)};
}

}  // namespace

std::string LoopbackHttpServer::RecordedRequest::header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : LoopbackHttpServer(std::move(handler), 0) {}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, int port, std::optional<uid_t> socketOwner)
    : handler_(std::move(handler)) {
  // One request per connection, so stopping never waits for an idle keep-alive connection.
  server_.set_keep_alive_max_count(1);
  const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    this->serve(request, response);
  };
  // The connections of a program that had the port before may linger in TIME_WAIT.
  server_.set_socket_options([this, socketOwner](socket_t socket) {
    if (listener_ < 0) listener_ = socket;
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The kernel reports a socket's owner as the owner of its inode, which fchown changes.
    if (socketOwner && ::fchown(socket, *socketOwner, *socketOwner) != 0) socketOwnerError_ = errno;
  });
  server_.Get(".*", serve);
  server_.Post(".*", serve);
  // A browser's CORS preflight is a request too.
  server_.Options(".*", serve);
  port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("the loopback test server could not bind a port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only acts on a running server, so the destructor must not race the thread's start.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The server's thread wakes with its socket shut down and closes it itself. Closing it here (as the
  // server's own stop does) could leave that thread to wait on whatever socket gets the number next.
  if (listener_ >= 0) {
    ::shutdown(listener_, SHUT_RDWR);
  } else {
    server_.stop();
  }
  thread_.join();
}

std::string LoopbackHttpServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::setHandler(Handler handler) {
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LoopbackHttpServer::answer(int status, std::string body) {
  setHandler([status, body = std::move(body)](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, "application/json");
  });
}

std::vector<LoopbackHttpServer::RecordedRequest> LoopbackHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::serve(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(RecordedRequest{request.method, request.target, request.body, request.headers});
    handler = handler_;
  }
  if (handler) {
    handler(request, response);
  } else {
    response.status = 404;
  }
}

SilentLoopbackListener::SilentLoopbackListener() {
  std::tie(socket_, port_) = bindLoopbackSocket();
  if (::listen(socket_, 16) != 0) {
    ::close(socket_);
    throw std::runtime_error("listen() failed");
  }
}

SilentLoopbackListener::~SilentLoopbackListener() { ::close(socket_); }

int closedLoopbackPort() {
  // Below the kernel's ephemeral range (32768 and up here), so no outgoing connection of a test
  // running beside this one can take the port between this check and its use; spread by process
  // id so that concurrent test processes start their search in different places.
  constexpr int first = 20000;
  constexpr int count = 12000;
  static std::atomic<int> calls{0};
  const int offset = static_cast<int>((static_cast<long>(::getpid()) * 131 + calls++ * 17) % count);
  for (int step = 0; step < count; ++step) {
    const int port = first + (offset + step) % count;
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    if (free) return port;
  }
  throw std::runtime_error("no free loopback port");
}

}  // namespace orv::test
