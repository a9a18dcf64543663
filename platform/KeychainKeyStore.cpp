/*
 * Supplies a keychain store that holds no keys: both look-up and creation return nullptr.
 */
#include "platform/KeychainKeyStore.h"

namespace orv::platform {

namespace {

class NoKeychainKeyStore final : public KeychainKeyStore {
 public:
  std::unique_ptr<KeychainKey> findPrivateKey(std::span<const uint8_t>) const override { return nullptr; }
  std::unique_ptr<KeychainKey> createPrivateKey(std::span<const uint8_t>) const override { return nullptr; }
};

}  // namespace

const KeychainKeyStore& defaultKeychainKeyStore() {
  // Built once, on the first call, and shared by every caller.
  static const NoKeychainKeyStore store;
  return store;
}

}  // namespace orv::platform
