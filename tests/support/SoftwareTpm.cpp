/*
 * Starts a swtpm process for one test, talks to it through the TSS, and stops it again. The
 * constructor picks two adjacent free loopback ports and spawns swtpm with its server on the first
 * port and its control channel on the second. It then polls until the TPM answers a capability
 * query, and tries again with fresh ports up to startAttempts times. The resulting tcti string is
 * what setOwnerPassword and any backend connect with, and stop ends the child with SIGTERM and
 * reaps it. ScopedTpmEnvironment saves three environment variables before the platform setup
 * overwrites them, and puts each back or unsets it on destruction.
 */
#include "tests/support/SoftwareTpm.h"

#include "platform/TpmKeyBackend.h"
#include "tests/support/TestTime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tss2/tss2_esys.h>
#include <tss2/tss2_rc.h>
#include <tss2/tss2_tctildr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace orv::test {

namespace fs = std::filesystem;

namespace {

// Each attempt picks new ports, because another program can take a probed port between the probe
// and swtpm binding it.
constexpr int startAttempts = 5;
// Upper bound on how long one start attempt polls for swtpm to answer.
constexpr auto answerTimeout = std::chrono::seconds(10);

// A socket bound to 127.0.0.1 at `port` (0: any free port); -1 when the port is taken.
int boundLoopbackSocket(int port) {
  // SOCK_CLOEXEC closes the descriptor across exec, so the probing sockets do not leak into the
  // spawned swtpm.
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // With port 0 the kernel assigns a free port. A nonzero port fails to bind while something holds
  // it, which is how freePortPair tests the successor.
  if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Whether something accepts connections at 127.0.0.1:port. Tried before the TSS, which logs every
// refused connection.
bool acceptsConnections(int port) {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // A refused connect gives false, and the socket is closed either way, so polling leaks no
  // descriptors.
  const bool accepted = ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return accepted;
}

// Reads back the port the kernel assigned to a socket bound with port 0.
int portOf(int descriptor) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A port whose successor is free too: swtpm's control channel is the next port.
int freePortPair() {
  // Up to 50 tries. A try fails when the kernel picks 65535, which has no successor, or when
  // port+1 is taken. For example, 40000 is kept only if 40001 also binds. Both sockets are closed
  // before returning, so swtpm binds them later and can still lose a race.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int first = boundLoopbackSocket(0);
    if (first < 0) continue;
    const int port = portOf(first);
    const int second = port < 65535 ? boundLoopbackSocket(port + 1) : -1;
    ::close(first);
    if (second >= 0) {
      ::close(second);
      return port;
    }
  }
  return -1;
}

// One TSS connection to the TPM for a test's own calls.
class TssConnection {
 public:
  explicit TssConnection(const std::string& tcti) {
    // If the loader fails, both handles stay null, so esys() returns null and answers() reports
    // false.
    if (Tss2_TctiLdr_Initialize(tcti.c_str(), &tcti_) != TSS2_RC_SUCCESS) return;
    if (Esys_Initialize(&esys_, tcti_, nullptr) != TSS2_RC_SUCCESS) esys_ = nullptr;
  }
  // Finalizes the ESYS context before the TCTI it was built on.
  ~TssConnection() {
    if (esys_) Esys_Finalize(&esys_);
    if (tcti_) Tss2_TctiLdr_Finalize(&tcti_);
  }
  TssConnection(const TssConnection&) = delete;
  TssConnection& operator=(const TssConnection&) = delete;

  ESYS_CONTEXT* esys() const { return esys_; }

  // A one-property GetCapability round trip shows the TPM is processing commands, not merely that
  // its port is open.
  bool answers() const {
    if (!esys_) return false;
    TPMI_YES_NO more = TPM2_NO;
    TPMS_CAPABILITY_DATA* data = nullptr;
    const TSS2_RC code = Esys_GetCapability(esys_, ESYS_TR_NONE, ESYS_TR_NONE, ESYS_TR_NONE, TPM2_CAP_TPM_PROPERTIES,
                                            TPM2_PT_PERMANENT, 1, &more, &data);
    Esys_Free(data);
    return code == TSS2_RC_SUCCESS;
  }

 private:
  TSS2_TCTI_CONTEXT* tcti_ = nullptr;
  ESYS_CONTEXT* esys_ = nullptr;
};

// Tells an unset variable (nullopt) apart from one set to an empty string, so the restore can
// unset it instead of setting it empty.
std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// Looks in each PATH entry for an executable swtpm, the same search posix_spawnp does, using
// /usr/bin:/bin when PATH is unset. The condition start <= size lets the text after the last colon
// be checked, so "a:b" tests a and then b. Empty entries are skipped.
bool SoftwareTpm::isInstalled() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty() && ::access((fs::path(folder) / "swtpm").c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// A constructor cannot return early from a test, so failure is recorded with ADD_FAILURE and the
// object is left with pid_ at -1.
SoftwareTpm::SoftwareTpm() {
  for (int attempt = 0; attempt < startAttempts; ++attempt) {
    const int port = freePortPair();
    if (port > 0 && start(port)) return;
  }
  ADD_FAILURE() << "swtpm did not start; see " << (state_ / "swtpm.log");
}

SoftwareTpm::~SoftwareTpm() { stop(); }

bool SoftwareTpm::start(int serverPort) {
  // Ends the process from a previous attempt, so only one swtpm uses the state folder at a time.
  stop();
  const std::string server = "type=tcp,port=" + std::to_string(serverPort) + ",bindaddr=127.0.0.1";
  const std::string control = "type=tcp,port=" + std::to_string(serverPort + 1) + ",bindaddr=127.0.0.1";
  const std::string state = "dir=" + state_.path().string();
  const std::string log = (state_ / "swtpm.log").string();
  // The flags make swtpm ready for commands without the test sending an init or startup first.
  std::vector<const char*> arguments = {"swtpm",
                                        "socket",
                                        "--tpm2",
                                        "--server",
                                        server.c_str(),
                                        "--ctrl",
                                        control.c_str(),
                                        "--tpmstate",
                                        state.c_str(),
                                        "--flags",
                                        "not-need-init,startup-clear",
                                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads stdin from /dev/null and appends stdout to swtpm.log, with stderr duplicated
  // onto it. The log named in the constructor's failure message therefore holds both streams.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = -1;
  // The child is found through PATH, as in isInstalled, and inherits this process's environment.
  const int spawned =
      ::posix_spawnp(&child, "swtpm", &actions, nullptr, const_cast<char* const*>(arguments.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  pid_ = child;
  tcti_ = "swtpm:host=127.0.0.1,port=" + std::to_string(serverPort);

  const auto deadline = std::chrono::steady_clock::now() + realWait(answerTimeout);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG checks without blocking. An exited child is reaped here and pid_ is cleared, so stop
    // never signals a reused pid.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Gone, most likely because another program took a port in the meantime.
      pid_ = -1;
      return false;
    }
    // The plain connect runs first so the TSS is tried only once the port listens. Each
    // TssConnection is a temporary closed at once, because swtpm serves one connection at a time.
    if (acceptsConnections(serverPort) && TssConnection(tcti_).answers()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A timeout leaves pid_ set, so the next start or the destructor's stop kills that process.
  return false;
}

void SoftwareTpm::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Retries the blocking wait when a signal interrupts it, so the child is reaped rather than left
  // a zombie.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

// Opens its own connection, so no backend may be connected to swtpm meanwhile. On failure, the
// ASSERT macros return from this void function.
void SoftwareTpm::setOwnerPassword(std::string_view password) const {
  const TssConnection connection(tcti_);
  ASSERT_NE(connection.esys(), nullptr) << "no TSS connection to " << tcti_;
  TPM2B_AUTH auth{};
  // A password longer than the TPM buffer fails the test rather than being cut short.
  ASSERT_LE(password.size(), sizeof auth.buffer);
  auth.size = static_cast<UINT16>(password.size());
  std::memcpy(auth.buffer, password.data(), password.size());
  const TSS2_RC code = Esys_HierarchyChangeAuth(connection.esys(), ESYS_TR_RH_OWNER, ESYS_TR_PASSWORD, ESYS_TR_NONE,
                                                ESYS_TR_NONE, &auth);
  ASSERT_EQ(code, TSS2_RC_SUCCESS) << Tss2_RC_Decode(code);
}

ScopedTpmEnvironment::ScopedTpmEnvironment(const std::string& tcti) {
  // The old values must be read before prepareTpmEnvironment changes them.
  for (int index = 0; index < count; ++index) previous_[index] = environmentValue(names[index]);
  platform::prepareTpmEnvironment(tcti);
}

ScopedTpmEnvironment::~ScopedTpmEnvironment() {
  // Each saved value is set back with overwrite, and a name that was unset before is unset again.
  for (int index = 0; index < count; ++index) {
    if (previous_[index]) {
      ::setenv(names[index], previous_[index]->c_str(), 1);
    } else {
      ::unsetenv(names[index]);
    }
  }
}

}  // namespace orv::test
