// orv-unseal: prints the agent key stored for one agent profile, for the launcher of an agent's
// MCP server, so the key never has to sit in an agent client's configuration.
#include "platform/TpmKeyBackend.h"
#include "vault/LocalAgentProfileStore.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int exitOK = 0;
constexpr int exitUsage = 64;         // EX_USAGE
constexpr int exitNoProfile = 70;     // EX_SOFTWARE: no stored key for the profile
constexpr int exitRejected = 73;      // EX_CANTCREAT: storage or key material rejected
constexpr int exitOtherFailure = 74;  // EX_IOERR

void emitError(const std::string& message) {
  const std::string line = message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void emitUsage() { emitError("usage: orv-unseal --profile <agent-profile> [--state-dir <dir>]"); }

int run(const std::vector<std::string>& args) {
  std::optional<std::string> profile;
  std::optional<std::string> stateDirOverride;
  for (size_t index = 0; index < args.size();) {
    const std::string& argument = args[index];
    if (argument == "--profile" || argument == "--state-dir") {
      if (index + 1 >= args.size()) {
        emitUsage();
        return exitUsage;
      }
      (argument == "--profile" ? profile : stateDirOverride) = args[index + 1];
      index += 2;
    } else if (argument == "-h" || argument == "--help") {
      emitUsage();
      return exitOK;
    } else {
      emitError("orv-unseal: unexpected argument '" + argument + "'");
      emitUsage();
      return exitUsage;
    }
  }
  if (!profile || profile->empty()) {
    emitUsage();
    return exitUsage;
  }

  std::string key;
  try {
    // A relative folder is taken from the current directory, so that every path in a message is
    // absolute, as with $TARNLINK_STATE_DIR.
    std::optional<std::filesystem::path> stateDirectory;
    if (stateDirOverride && !stateDirOverride->empty()) stateDirectory = std::filesystem::absolute(*stateDirOverride);
    const orv::LocalAgentProfileStore store(stateDirectory);
    key = store.readOrvane(*profile);
  } catch (const orv::LocalAgentProfileStoreError& error) {
    using Kind = orv::LocalAgentProfileStoreError::Kind;
    switch (error.kind()) {
      case Kind::invalidAgentProfile: emitError(std::string("orv-unseal: ") + error.what()); return exitUsage;
      case Kind::unavailable:
        emitError("orv-unseal: no setup profile found for '" + *profile + "'");
        return exitNoProfile;
      case Kind::rejectedStorage:
      case Kind::invalidKeyMaterial: emitError(std::string("orv-unseal: ") + error.what()); return exitRejected;
    }
    return exitOtherFailure;
  } catch (const std::exception& error) {
    emitError(std::string("orv-unseal: could not open sealed key: ") + error.what());
    return exitOtherFailure;
  }

  // Only the key goes to standard output, with no line end, so it can be piped as it is.
  size_t written = 0;
  while (written < key.size()) {
    const ssize_t count = ::write(STDOUT_FILENO, key.data() + written, key.size() - written);
    if (count <= 0) {
      emitError("orv-unseal: could not open sealed key: could not write the key to standard output");
      return exitOtherFailure;
    }
    written += static_cast<size_t>(count);
  }
  return exitOK;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any other thread: the TPM provider reads its connection from the environment.
  orv::platform::prepareTpmEnvironment();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return run(args);
}
