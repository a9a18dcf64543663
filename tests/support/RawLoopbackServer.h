#pragma once

#include <atomic>
#include <condition_variable>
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
      raw,     // `bytes` as they are, then `repeated` over and over while the client reads, then as `then` says
    };
    // What becomes of the connection once a raw reply is written.
    enum class Then { holdOpen, close };
    Kind kind = Kind::answer;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::string bytes;
    std::string repeated;
    Then then = Then::holdOpen;

    static Reply answer(std::string body = "{}", std::string contentType = "application/json") {
      Reply reply;
      reply.body = std::move(body);
      reply.contentType = std::move(contentType);
      return reply;
    }
    static Reply close() { return of(Kind::close); }
    static Reply reset() { return of(Kind::reset); }
    // `bytes` as written, whatever HTTP says of them; the connection then stays open, silent, until the
    // client closes it, or closes.
    static Reply raw(std::string bytes, Then then = Then::holdOpen) {
      Reply reply = of(Kind::raw);
      reply.bytes = std::move(bytes);
      reply.then = then;
      return reply;
    }
    // `bytes`, then `repeated` for as long as the client reads.
    static Reply endless(std::string bytes, std::string repeated) {
      Reply reply = raw(std::move(bytes));
      reply.repeated = std::move(repeated);
      return reply;
    }

   private:
    static Reply of(Kind kind) {
      Reply reply;
      reply.kind = kind;
      return reply;
    }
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
  // Closes the listening socket, so that the port is free for another program once this returns; open
  // connections stay. Only from `Decide`, on a connection's thread.
  void stopListening();

 private:
  void serve();
  // On the server's thread: lets the listening socket go, and says so to `stopListening`.
  void closeListener();
  void serveConnection(int connection);
  // Writes `data` whole; false once the client is gone or the server stops.
  bool sendAll(int connection, const std::string& data) const;
  void serveRaw(int connection, const Reply& reply) const;

  Decide decide_;
  // Written under `listenerMutex_`, and closed only by the server's thread.
  int listener_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex listenerMutex_;
  std::condition_variable listenerClosed_;
  bool listening_ = true;
  std::atomic<size_t> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connectionThreads_;
  std::thread thread_;
};

}  // namespace orv::test
