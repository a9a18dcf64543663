#pragma once

#include "platform/KeyBackend.h"
#include "platform/KeychainKeyStore.h"
#include "support/Environment.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// What the signer runs against besides its arguments and streams. The program passes the process's
// environment and the platform's backends; tests pass their own.
struct PopSignerContext {
  EnvironmentMap environment;
  const platform::KeyBackend* keyBackend = &platform::defaultKeyBackend();
  const platform::KeychainKeyStore* keychain = &platform::defaultKeychainKeyStore();
  // Nothing: the store's own folder in the user's application data.
  std::optional<std::filesystem::path> keyStorageBaseDir;
};

// orv-pop-signer --profile <caller-id> [--describe]: prints the caller's key descriptor, or signs
// standard input. Returns the exit status. Standard output gets the result only, with no line
// break, and nothing at all on failure; every message goes to standard error.
int runPopSigner(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                 std::ostream& error, const PopSignerContext& context);

}  // namespace orv
