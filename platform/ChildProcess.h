#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>

namespace orv {

// The program could not be started at all; carries the system's own text.
class ChildProcessLaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ChildProcessRequest {
  QString program;
  QStringList arguments;
  // Empty: the application's own.
  QString workingDirectory;
  QProcessEnvironment environment;
  // From the start until the child's process group is asked to terminate.
  std::chrono::milliseconds timeout{0};
  // Between the request to terminate and the kill.
  std::chrono::milliseconds terminationGrace{0};
};

struct ChildProcessOutcome {
  // Each stream is kept up to this many bytes; a stream that printed more is unreadable.
  static constexpr qsizetype outputLimit = qsizetype{1} << 20;

  bool timedOut = false;
  // A normal exit with status 0.
  bool exitedCleanly = false;
  // What the child printed until it ended or was stopped; nothing when it printed more than the limit.
  std::optional<QByteArray> standardOutput;
  std::optional<QByteArray> standardError;
};

// Runs one child process to its end. The child leads a process group of its own and inherits
// standard input; of the application's other descriptors it keeps none. Both output streams are read
// while it runs, so a chatty child never blocks on a full pipe. At the time-out the whole group gets
// SIGTERM, then SIGKILL after the grace; what was printed until then is kept. When the child has
// exited, what is left in the pipes is taken without waiting for their end, so a background process
// that still holds them cannot keep the run going.
// Throws ChildProcessLaunchError when the program cannot be started.
QCoro::Task<ChildProcessOutcome> runChildProcess(ChildProcessRequest request);

}  // namespace orv
