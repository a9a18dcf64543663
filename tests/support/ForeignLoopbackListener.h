#pragma once

#include <sys/types.h>

#include <cstddef>

namespace orv::test {

// Another user's program on a loopback port: a child process that dropped to `owner` before it made
// its socket, so the kernel reports the listener and every connection it accepts as that user's. It
// accepts everything and counts what arrives until `stop()`.
class ForeignLoopbackListener {
 public:
  // The count of what the listener received.
  struct Received {
    size_t connections = 0;
    size_t bytes = 0;
  };

  ForeignLoopbackListener(int port, uid_t owner = 65534);
  ~ForeignLoopbackListener();
  ForeignLoopbackListener(const ForeignLoopbackListener&) = delete;
  ForeignLoopbackListener& operator=(const ForeignLoopbackListener&) = delete;

  // 0 once the child listens; otherwise the errno that stopped it (EPERM: this user may not become
  // another, EADDRINUSE: the port is taken).
  int error() const { return error_; }
  bool listening() const { return error_ == 0; }
  // Ends the child and returns what it received.
  Received stop();

 private:
  pid_t child_ = -1;
  int control_ = -1;  // closed to tell the child to stop
  int results_ = -1;
  int error_ = 0;
  Received received_;
};

}  // namespace orv::test
