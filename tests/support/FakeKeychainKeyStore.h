#pragma once

#include "platform/KeychainKeyStore.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

// Keychain keys in memory, found by their application tag (compared as bytes). Software keys, for
// tests only. Settings are made before the store is used; look-ups and creations are counted.
class FakeKeychainKeyStore : public platform::KeychainKeyStore {
 public:
  // What a key answers when asked for its public key.
  enum class PublicKeyAnswer { uncompressedPoint, compressedPoint, none };

  std::unique_ptr<platform::KeychainKey> findPrivateKey(std::span<const uint8_t> applicationTag) const override;
  std::unique_ptr<platform::KeychainKey> createPrivateKey(std::span<const uint8_t> applicationTag) const override;

  // Puts a key under the tag, as another program might have; an exportable one is handed out by
  // the export test, as a key made without the non-extractable attribute would be.
  void addKey(std::string_view applicationTag, bool exportable = false);
  bool holdsKey(std::string_view applicationTag) const;
  size_t keyCount() const;
  // The public key (uncompressed X9.62) of the key under the tag; empty when there is none.
  std::vector<uint8_t> publicKeyOf(std::string_view applicationTag) const;

  // Every look-up answers with this keychain status instead.
  std::optional<int32_t> lookupFailure;
  // Created keys are answered but not kept, as if someone removed them at once.
  bool losesCreatedKeys = false;
  // Creation keeps the key but answers with nothing.
  bool creationAnswersNothing = false;
  PublicKeyAnswer publicKeyAnswer = PublicKeyAnswer::uncompressedPoint;
  bool refusesSigning = false;

  mutable std::atomic<int> lookups{0};
  mutable std::atomic<int> creations{0};

 private:
  struct StoredKey;
  class HandedOutKey;

  std::unique_ptr<platform::KeychainKey> handOut(std::shared_ptr<const StoredKey> key) const;

  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const StoredKey>, std::less<>> keys_;
};

}  // namespace orv::test
