#include "platform/ChildProcess.h"

#include <QCoro/QCoroProcess>
#include <QProcess>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>

namespace orv {

namespace {

using std::chrono::milliseconds;

// After the kill, the wait for the child's exit to be noticed.
constexpr milliseconds reapLimit{2000};

// Signals the child's whole process group, so whatever it started goes with it; falls back to the
// child alone should the group be gone.
void signalGroup(QProcess& process, qint64 group, int signal) {
  if (group > 0 && ::kill(static_cast<pid_t>(-group), signal) == 0) return;
  if (process.state() == QProcess::NotRunning) return;
  if (signal == SIGKILL) {
    process.kill();
  } else {
    process.terminate();
  }
}

// Above the standard streams, the descriptors to look at when the system cannot mark them all at once:
// up to the soft limit on open files, read before the fork.
int descriptorBound() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

// In the child between fork and exec, so async-signal-safe calls only. Every descriptor above the
// standard streams closes at the exec: a background process the child leaves behind (the broker) must
// not hold the application's sockets, or their peers (the web engine's helpers) wait for an end that
// never comes. Marked, not closed: the process object reports a failed exec through one of them.
void closeAtExecAboveStandardStreams(int bound) {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int descriptor = 3; descriptor < bound; ++descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
  }
}

// One output stream, kept up to the limit; past it the stream is still read, and dropped.
struct CappedOutput {
  QByteArray bytes;
  bool overflowed = false;

  void append(const QByteArray& more) {
    if (overflowed) return;
    if (bytes.size() + more.size() > ChildProcessOutcome::outputLimit) {
      overflowed = true;
      bytes.clear();
      return;
    }
    bytes.append(more);
  }
  std::optional<QByteArray> result() const {
    if (overflowed) return std::nullopt;
    return bytes;
  }
};

}  // namespace

QCoro::Task<ChildProcessOutcome> runChildProcess(ChildProcessRequest request) {
  QProcess process;
  process.setProgram(request.program);
  process.setArguments(request.arguments);
  if (!request.workingDirectory.isEmpty()) process.setWorkingDirectory(request.workingDirectory);
  process.setProcessEnvironment(request.environment);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.setChildProcessModifier([bound = descriptorBound()] {
    ::setpgid(0, 0);
    closeAtExecAboveStandardStreams(bound);
  });

  CappedOutput standardOutput;
  CappedOutput standardError;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                   [&process, &standardOutput] { standardOutput.append(process.readAllStandardOutput()); });
  QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                   [&process, &standardError] { standardError.append(process.readAllStandardError()); });

  process.start(QIODevice::ReadOnly);
  // Whether the program could be executed is known moments after the fork; waiting for it here
  // also catches a failure that is reported before any signal could be awaited.
  if (!process.waitForStarted(5000)) {
    const QString reason = process.errorString();
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(1000);
    }
    throw ChildProcessLaunchError(reason.toStdString());
  }
  const qint64 group = process.processId();

  if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(request.timeout);

  ChildProcessOutcome outcome;
  if (process.state() != QProcess::NotRunning) {
    outcome.timedOut = true;
    signalGroup(process, group, SIGTERM);
    if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(request.terminationGrace);
    // Also ends whatever the child started and left behind in its group.
    signalGroup(process, group, SIGKILL);
    if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(reapLimit);
  } else {
    outcome.exitedCleanly = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  // Whatever the process object took from the pipes without announcing it yet.
  standardOutput.append(process.readAllStandardOutput());
  standardError.append(process.readAllStandardError());
  outcome.standardOutput = standardOutput.result();
  outcome.standardError = standardError.result();
  co_return outcome;
}

}  // namespace orv
