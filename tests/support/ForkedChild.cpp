/*
 * Runs a function in a forked child and collects the string it returns through a pipe, along with
 * whether the child exited with status 0. It also provides the user switch that forked helpers
 * use.
 */
#include "tests/support/ForkedChild.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace orv::test {

ForkedChildOutcome runInForkedChild(const std::function<std::string()>& work) {
  int results[2];
  // A failed pipe or fork returns a default-constructed outcome.
  if (::pipe(results) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(results[0]);
    ::close(results[1]);
    return {};
  }
  if (child == 0) {
    ::close(results[0]);
    // The child writes the whole output, then calls `_exit`, skipping atexit handlers and static
    // destructors. A failed write exits with 1, which the parent sees as an unclean exit.
    const std::string output = work();
    for (size_t written = 0; written < output.size();) {
      const ssize_t count = ::write(results[1], output.data() + written, output.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) ::_exit(1);
      written += static_cast<size_t>(count);
    }
    ::_exit(0);
  }
  ::close(results[1]);
  ForkedChildOutcome outcome;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(results[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // Reading stops at end of file, which comes once the child's write end closes at its exit.
    if (count <= 0) break;
    outcome.output.append(buffer, static_cast<size_t>(count));
  }
  ::close(results[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return outcome;
}

int becomeUser(uid_t user) {
  // The group id is set to the same number as the user id. Supplementary groups and the group ids
  // are changed before the user id, while the process still has the privilege to change them.
  const gid_t group = static_cast<gid_t>(user);
  if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
    return errno;
  return 0;
}

}  // namespace orv::test
