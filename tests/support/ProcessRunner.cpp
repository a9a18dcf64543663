/*
 * Runs a program in a forked child and collects its exit status together with everything it wrote
 * to standard output and standard error. The child sets up its input, its user and its environment
 * in turn, then replaces itself with the program; the parent reads both pipes until each reaches
 * end of file, then reaps the child.
 */
#include "tests/support/ProcessRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace orv::test {

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         const std::optional<std::filesystem::path>& standardInput, std::optional<unsigned> userId) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipe ends out of the program; the copies dup2 makes onto descriptors 1
  // and 2 lose that flag and stay open.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (standardInput) {
      const int input = ::open(standardInput->c_str(), O_RDONLY | O_CLOEXEC);
      // 127 tells the parent the input could not be opened, the same status as a failed exec.
      if (input < 0 || ::dup2(input, STDIN_FILENO) < 0) ::_exit(127);
    }
    // Groups are dropped, then the group changed, then the user, because after setuid the process
    // may no longer change either of the others; any failure ends with 126.
    if (userId && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(*userId)) != 0 ||
                   ::setuid(static_cast<uid_t>(*userId)) != 0)) {
      ::_exit(126);
    }
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const auto& [name, value] : environment) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramResult result;
  // Both pipes are polled together, so a child that fills one pipe while the parent waits on the
  // other cannot block either side.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal reports 128 plus the signal, for example 137 for SIGKILL (9).
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace orv::test
