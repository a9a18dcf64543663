#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

// A real HTTP server on 127.0.0.1 and a free port, serving on its own thread, for tests of code
// that talks to the broker. Each test sets the handler; every request is recorded.
class LoopbackHttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  struct RecordedRequest {
    std::string method;
    std::string target;  // as sent on the request line, percent-encoding kept
    std::string body;
    httplib::Headers headers;  // names compare without regard to case

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
  };

  explicit LoopbackHttpServer(Handler handler = {});
  // On `port`, which must be free (a program that takes another's port once it went). With
  // `socketOwner`, the listening socket is handed to that user before it listens, as if another user's
  // program held the port; `socketOwnerError()` tells why that failed (EPERM when not root).
  LoopbackHttpServer(Handler handler, int port, std::optional<uid_t> socketOwner = std::nullopt);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // 0 when the socket went to the asked owner (or none was asked), else the errno of the change.
  int socketOwnerError() const { return socketOwnerError_; }
  std::string baseURL() const;  // "http://127.0.0.1:<port>"

  void setHandler(Handler handler);
  // Answers every request with `status` and `body` as JSON.
  void answer(int status, std::string body);
  std::vector<RecordedRequest> requests() const;

 private:
  void serve(const httplib::Request& request, httplib::Response& response);

  httplib::Server server_;
  // The server's listening socket, which its own thread closes.
  int listener_ = -1;
  int port_ = -1;
  int socketOwnerError_ = 0;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// A loopback port where the kernel accepts connections but nobody ever reads or answers.
class SilentLoopbackListener {
 public:
  SilentLoopbackListener();
  ~SilentLoopbackListener();
  SilentLoopbackListener(const SilentLoopbackListener&) = delete;
  SilentLoopbackListener& operator=(const SilentLoopbackListener&) = delete;

  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = -1;
};

// A loopback port that nothing listens on (bound once to find a free port, then closed).
int closedLoopbackPort();

}  // namespace orv::test
