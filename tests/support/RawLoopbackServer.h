#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

// A TCP server on 127.0.0.1 that speaks just enough HTTP/1.1 to show what a client sends: it reads each
// request whole (head and declared body), records it, and then does what the test decides for it. Each
// connection is served on a thread of its own.
class RawLoopbackServer {
 public:
  struct Reply {
    enum class Kind {
      answer,  // "200" with the body; the connection stays open unless the request asked to close it
      close,   // the connection closes with no answer
      reset,   // the connection is reset with no answer
    };
    Kind kind = Kind::answer;
    std::string body = "{}";
    std::string contentType = "application/json";

    static Reply answer(std::string body = "{}", std::string contentType = "application/json") {
      return {Kind::answer, std::move(body), std::move(contentType)};
    }
    static Reply close() { return {Kind::close}; }
    static Reply reset() { return {Kind::reset}; }
  };
  // Called on the server's thread with the request's index among all this server received, and its head.
  using Decide = std::function<Reply(size_t requestIndex, const std::string& head)>;

  explicit RawLoopbackServer(Decide decide);
  ~RawLoopbackServer();
  RawLoopbackServer(const RawLoopbackServer&) = delete;
  RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

  int port() const { return port_; }
  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Every request's head, as received.
  std::vector<std::string> requests() const;
  size_t connectionsAccepted() const { return connections_; }
  // Closes the listening socket, so that the port is free for another program; open connections stay.
  // Only from `Decide`, on the server's own thread.
  void stopListening();

 private:
  void serve();
  void serveConnection(int connection);

  Decide decide_;
  int listener_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listening_{true};
  std::atomic<size_t> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connectionThreads_;
  std::thread thread_;
};

}  // namespace orv::test
