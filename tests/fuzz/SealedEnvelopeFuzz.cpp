// The sealed envelope's parse and open, with one fixed software key. The first byte picks the mode:
//   0: open the rest as an envelope;
//   1: seal the rest, which must open to the same bytes;
//   2: seal a fixed text, overwrite the envelope with the rest (byte pairs of place and value), open.
// Opening either succeeds or throws the vault's or the cryptography's own error.

#include "tests/fuzz/FixedSoftwareKey.h"
#include "tests/fuzz/FuzzInput.h"
#include "vault/Crypto.h"

#include <algorithm>

namespace {

void tryOpen(const orv::SealedVault& vault, std::span<const uint8_t> envelope) {
  try {
    (void)vault.open(envelope);
  } catch (const orv::SealedVaultError&) {
  } catch (const orv::crypto::CryptoError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  static fuzz::FixedKeyState state(SealedVault::Configuration::agentKeys());
  const SealedVault vault(state.folder.path(), SealedVault::Configuration::agentKeys(), state.backend);
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: tryOpen(vault, rest); break;
    case 1: {
      const SecretBytes opened = vault.open(vault.seal(rest));
      fuzz::require(std::ranges::equal(opened.bytes(), rest), "a sealed text opens to itself");
      break;
    }
    default: {
      constexpr std::string_view fixed = "agent-key-material";
      std::vector<uint8_t> envelope =
          vault.seal(std::span(reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size()));
      for (size_t i = 0; i + 1 < rest.size(); i += 2) envelope[rest[i] % envelope.size()] = rest[i + 1];
      tryOpen(vault, envelope);
      break;
    }
  }
  return 0;
}
