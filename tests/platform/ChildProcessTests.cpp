#include "platform/ChildProcess.h"
#include "tests/support/RunTask.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace orv {
namespace {

using namespace std::chrono_literals;

ChildProcessOutcome runShell(const QString& script, std::chrono::milliseconds timeout = 5000ms) {
  ChildProcessRequest request;
  request.program = QStringLiteral("/bin/sh");
  request.arguments = {QStringLiteral("-c"), script};
  request.environment = QProcessEnvironment::systemEnvironment();
  request.timeout = timeout;
  request.terminationGrace = 300ms;
  return test::runTask(runChildProcess(std::move(request)));
}

TEST(ChildProcess, KeepsEachStreamUpToTheLimit) {
  const qsizetype limit = ChildProcessOutcome::outputLimit;
  const struct {
    const char* name;
    QString script;
    std::optional<qsizetype> out;
    std::optional<qsizetype> err;
  } cases[] = {
      {"both streams at the limit", QStringLiteral("head -c %1 /dev/zero; head -c %1 /dev/zero >&2").arg(limit), limit,
       limit},
      {"standard output one byte over", QStringLiteral("head -c %1 /dev/zero; echo err >&2").arg(limit + 1),
       std::nullopt, 4},
      {"standard error far over", QStringLiteral("echo out; head -c %1 /dev/zero >&2").arg(3 * limit), 4, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildProcessOutcome outcome = runShell(c.script);
    EXPECT_TRUE(outcome.exitedCleanly);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.standardOutput ? std::optional(outcome.standardOutput->size()) : std::nullopt, c.out);
    EXPECT_EQ(outcome.standardError ? std::optional(outcome.standardError->size()) : std::nullopt, c.err);
  }
}

TEST(ChildProcess, ATimedOutRunKeepsWhatWasPrinted) {
  // The program ignores the polite signal and would run for ten minutes, far past the test's own
  // limit: only the kill after the grace lets the run end.
  const ChildProcessOutcome outcome =
      runShell(QStringLiteral("echo partial; echo note >&2; trap '' TERM; exec sleep 600"), 500ms);
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_FALSE(outcome.exitedCleanly);
  EXPECT_EQ(outcome.standardOutput, QByteArray("partial\n"));
  EXPECT_EQ(outcome.standardError, QByteArray("note\n"));
}

TEST(ChildProcess, AProgramThatCannotStartThrows) {
  ChildProcessRequest request;
  request.program = QStringLiteral("/no/such/program");
  request.timeout = 1000ms;
  EXPECT_THROW(test::runTask(runChildProcess(std::move(request))), ChildProcessLaunchError);
}

// A child gets the standard streams and nothing else of ours: a background process it leaves behind
// (the broker) must not keep the application's sockets open, or their peers (the web engine's
// helpers) wait for an end that never comes.
TEST(ChildProcess, TheChildInheritsOnlyTheStandardStreams) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inheritable, as others' sockets may be
  // The shell's own descriptors; it forks for ls, whose directory is then not the one listed.
  const ChildProcessOutcome outcome = runShell(QStringLiteral("ls /proc/$$/fd; true"));
  ::close(pair[0]);
  ::close(pair[1]);
  ASSERT_TRUE(outcome.exitedCleanly);
  EXPECT_EQ(outcome.standardOutput.value_or("-").toStdString(), "0\n1\n2\n");
}

}  // namespace
}  // namespace orv
