// Key file reading, for an agent profile's key and the operator's unlock secret. The first byte picks
// what the rest becomes:
//   0: the profile's plaintext key file;
//   1: the profile's sealed key file, as it lies on disk;
//   2: the plaintext sealed (to the fixed key) into the profile's sealed key file;
//   3: the operator's plain unlock file.
// Reading either gives a key or throws the store's, the vault's, the cryptography's or a file error.

#include "tests/fuzz/FixedSoftwareKey.h"
#include "tests/fuzz/FuzzInput.h"
#include "vault/Crypto.h"
#include "vault/LocalAgentProfileStore.h"
#include "vault/OperatorBootstrap.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace {

namespace fs = std::filesystem;

void writeOwnerOnly(const fs::path& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) orv::fuzz::broken("the fuzz target can write its key file");
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) orv::fuzz::broken("the fuzz target can write its key file");
    written += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  static fuzz::FixedKeyState state(SealedVault::Configuration::agentKeys());
  static const LocalAgentProfileStore store = [] {
    LocalAgentProfileStore made(state.folder.path(), state.backend);
    made.storeOrvane("first-key", "fuzz");  // makes the owner-only key folder
    return made;
  }();
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  const fs::path folder = state.folder.path() / "agent-keys";
  const fs::path sealed = folder / "fuzz.sealed";
  const fs::path plain = folder / "fuzz.key";
  std::error_code ignored;
  fs::remove(sealed, ignored);
  fs::remove(plain, ignored);
  switch (data[0] % 4) {
    case 0: writeOwnerOnly(plain, rest); break;
    case 1: writeOwnerOnly(sealed, rest); break;
    case 2: {
      const SealedVault vault(state.folder.path(), SealedVault::Configuration::agentKeys(), state.backend);
      writeOwnerOnly(sealed, vault.seal(rest));
      break;
    }
    default: {
      writeOwnerOnly(state.folder.path() / OperatorBootstrap::localFileName, rest);
      try {
        (void)OperatorBootstrap::readLocal(state.folder.path());
      } catch (const std::system_error&) {
      }
      return 0;
    }
  }
  try {
    const std::string key = store.readOrvane("fuzz");
    fuzz::require(!key.empty(), "a key read is never empty");
  } catch (const LocalAgentProfileStoreError&) {
  } catch (const SealedVaultError&) {
  } catch (const crypto::CryptoError&) {
  } catch (const std::system_error&) {
  }
  return 0;
}
