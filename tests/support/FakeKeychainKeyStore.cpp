/*
 * Implements an in-memory keychain whose keys are software P-256 keys, held in a map from tag
 * bytes to shared `StoredKey` records. `findPrivateKey` and `createPrivateKey` hand out
 * `HandedOutKey` wrappers that share the stored record and refer back to the store. The store's
 * switches (public-key form, signing refusal) are therefore read at each call, not at hand-out.
 * The map is guarded by `mutex_`, while the look-up and creation counters are atomics updated
 * outside it.
 */
#include "tests/support/FakeKeychainKeyStore.h"

#include "tests/support/SoftwareKeyBackend.h"
#include "vault/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <string>
#include <utility>

namespace orv::test {

struct FakeKeychainKeyStore::StoredKey {
  crypto::P256PrivateKey key;
  // Only `addKey` can set this, because `createPrivateKey` always stores false.
  bool exportable;
};

namespace {

// The tag's bytes become the map key unchanged, so any byte sequence, embedded zeros included, is
// its own tag.
std::string tagText(std::span<const uint8_t> tag) { return std::string(tag.begin(), tag.end()); }

std::vector<uint8_t> uncompressedPoint(const crypto::P256PrivateKey& key) {
  // The 0x04 lead byte followed by the raw public key gives the uncompressed point form.
  std::vector<uint8_t> point{0x04};
  const std::vector<uint8_t> raw = key.rawPublicKey();
  point.insert(point.end(), raw.begin(), raw.end());
  return point;
}

}  // namespace

// A key as the keychain hands it out: a reference to the stored key, with the store's answers.
class FakeKeychainKeyStore::HandedOutKey final : public platform::KeychainKey {
 public:
  HandedOutKey(std::shared_ptr<const StoredKey> key, const FakeKeychainKeyStore& store)
      : key_(std::move(key)), store_(store) {}

  std::optional<SecretBytes> exportedPrivateKey() const override {
    if (!key_->exportable) return std::nullopt;
    // Given a null pointer, `i2d_PrivateKey` allocates the DER buffer. It is copied into
    // `SecretBytes`, then wiped and freed.
    unsigned char* der = nullptr;
    const int length = i2d_PrivateKey(key_->key.native(), &der);
    if (length <= 0) return std::nullopt;
    SecretBytes bytes(std::span<const uint8_t>(der, static_cast<size_t>(length)));
    OPENSSL_clear_free(der, static_cast<size_t>(length));
    return bytes;
  }

  std::optional<std::vector<uint8_t>> publicKeyRepresentation() const override {
    std::vector<uint8_t> point = uncompressedPoint(key_->key);
    switch (store_.publicKeyAnswer) {
      case PublicKeyAnswer::uncompressedPoint: return point;
      case PublicKeyAnswer::compressedPoint:
        // Keeps the 0x02 lead byte and the next 32 bytes, the length and first byte of a
        // compressed point.
        point.resize(33);
        point[0] = 0x02;
        return point;
      case PublicKeyAnswer::none: return std::nullopt;
    }
    return std::nullopt;
  }

  bool supportsECDSASignatureSHA256() const override { return !store_.refusesSigning; }

  std::optional<std::vector<uint8_t>> ecdsaSignatureSHA256(std::span<const uint8_t> message) const override {
    // Checked at signing time too, so a caller that skips `supportsECDSASignatureSHA256` still
    // gets nothing.
    if (store_.refusesSigning) return std::nullopt;
    return softwareECDSASignatureSHA256(key_->key, message);
  }

 private:
  std::shared_ptr<const StoredKey> key_;
  const FakeKeychainKeyStore& store_;
};

std::unique_ptr<platform::KeychainKey> FakeKeychainKeyStore::handOut(std::shared_ptr<const StoredKey> key) const {
  return std::make_unique<HandedOutKey>(std::move(key), *this);
}

std::unique_ptr<platform::KeychainKey> FakeKeychainKeyStore::findPrivateKey(
    std::span<const uint8_t> applicationTag) const {
  // Counted before the failure check, so failed look-ups count too.
  ++lookups;
  if (lookupFailure) {
    // With `lookupFailure` set, every look-up throws, even for tags that exist.
    throw platform::KeychainKeyError("The keychain answered with status " + std::to_string(*lookupFailure) + ".");
  }
  const std::lock_guard lock(mutex_);
  const auto found = keys_.find(tagText(applicationTag));
  return found == keys_.end() ? nullptr : handOut(found->second);
}

std::unique_ptr<platform::KeychainKey> FakeKeychainKeyStore::createPrivateKey(
    std::span<const uint8_t> applicationTag) const {
  // Counted even when the created key is then lost or not answered.
  ++creations;
  auto key = std::make_shared<const StoredKey>(StoredKey{crypto::P256PrivateKey::generate(), false});
  // A lost key is still generated and handed out but never enters the map, so a later
  // `findPrivateKey` for the tag returns null.
  if (!losesCreatedKeys) {
    const std::lock_guard lock(mutex_);
    // `insert_or_assign` replaces any key already under the tag.
    keys_.insert_or_assign(tagText(applicationTag), key);
  }
  // With `creationAnswersNothing` set, the key is stored but the caller gets null.
  return creationAnswersNothing ? nullptr : handOut(key);
}

void FakeKeychainKeyStore::addKey(std::string_view applicationTag, bool exportable) {
  const std::lock_guard lock(mutex_);
  keys_.insert_or_assign(std::string(applicationTag),
                         std::make_shared<const StoredKey>(StoredKey{crypto::P256PrivateKey::generate(), exportable}));
}

bool FakeKeychainKeyStore::holdsKey(std::string_view applicationTag) const {
  const std::lock_guard lock(mutex_);
  // The map's `std::less<>` comparator lets a `string_view` be looked up without building a
  // string.
  return keys_.contains(applicationTag);
}

size_t FakeKeychainKeyStore::keyCount() const {
  const std::lock_guard lock(mutex_);
  return keys_.size();
}

std::vector<uint8_t> FakeKeychainKeyStore::publicKeyOf(std::string_view applicationTag) const {
  const std::lock_guard lock(mutex_);
  const auto found = keys_.find(applicationTag);
  return found == keys_.end() ? std::vector<uint8_t>{} : uncompressedPoint(found->second->key);
}

}  // namespace orv::test
