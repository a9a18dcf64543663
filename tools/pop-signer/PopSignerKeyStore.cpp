#include "tools/pop-signer/PopSignerKeyStore.h"

#include "platform/UserFolders.h"
#include "support/Base64.h"
#include "support/JSON.h"
#include "support/Regex.h"
#include "support/Text.h"
#include "vault/OwnerOnlyFiles.h"

#include <array>
#include <exception>
#include <utility>
#include <variant>

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view handleExtension = ".sekey";
constexpr size_t rawPublicKeySize = 64;
constexpr size_t uncompressedPointSize = 65;
constexpr uint8_t uncompressedPointPrefix = 0x04;
constexpr size_t pemLineLength = 64;

// RFC 5480 SubjectPublicKeyInfo up to the key: id-ecPublicKey on secp256r1, then the header of the
// 66-byte bit string (no unused bits) that holds the uncompressed point.
constexpr std::array<uint8_t, 26> p256SubjectPublicKeyInfoPrefix = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,
    0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

struct LaneNames {
  const char* secureEnclaveService;
  const char* softwareKeyTagPrefix;
};
constexpr LaneNames productionNames{"com.orvane.pop.secure-enclave.v1", "com.orvane.pop.keychain.v1."};
constexpr LaneNames developmentNames{"com.orvane.pop.secure-enclave.v1.dev", "com.orvane.pop.keychain.v1.dev."};

const LaneNames& namesOfLane(const std::optional<std::string>& runtimeLane) {
  if (!runtimeLane) return productionNames;
  const std::string lane = lowercased(trimmed(*runtimeLane));
  return lane.empty() || lane == "production" ? productionNames : developmentNames;
}

[[noreturn]] void fail(PopSignerError::Kind kind) { throw PopSignerError(kind); }

using Kind = PopSignerError::Kind;

}  // namespace

const char* PopSignerError::message(Kind kind) {
  switch (kind) {
    case Kind::invalidProfile: return "invalid caller profile";
    case Kind::emptyMessage: return "empty PoP message";
    case Kind::keychainUnavailable: return "signing key is unavailable in macOS Keychain";
    case Kind::keyCreationFailed: return "could not create a macOS-owned signing key";
    case Kind::keyNotNonExtractable: return "macOS did not enforce non-extractable signing-key custody";
    case Kind::publicKeyUnavailable: return "public verification key is unavailable";
    case Kind::signingUnavailable: return "PoP signing is unavailable";
  }
  return "PoP signing is unavailable";
}

std::string PopSignerDescriptor::json() const {
  return "{\"callerId\":" + jsonQuoted(callerId, true) + ",\"publicKeyPem\":" + jsonQuoted(publicKeyPem, true) +
         ",\"custody\":" + jsonQuoted(custody, true) + "}";
}

// A found key: a hardware key restored from its handle, or a keychain key.
class PopSignerKeyStore::ManagedSigningKey {
 public:
  explicit ManagedSigningKey(std::unique_ptr<platform::SigningKey> key) : key_(std::move(key)) {}
  explicit ManagedSigningKey(std::unique_ptr<platform::KeychainKey> key) : key_(std::move(key)) {}

  // Exactly one of the two is set.
  const platform::SigningKey* secureEnclave() const {
    const auto* key = std::get_if<std::unique_ptr<platform::SigningKey>>(&key_);
    return key ? key->get() : nullptr;
  }
  const platform::KeychainKey* keychain() const {
    const auto* key = std::get_if<std::unique_ptr<platform::KeychainKey>>(&key_);
    return key ? key->get() : nullptr;
  }

  const char* custody() const { return secureEnclave() ? "secure-enclave" : "keychain"; }

 private:
  std::variant<std::unique_ptr<platform::SigningKey>, std::unique_ptr<platform::KeychainKey>> key_;
};

PopSignerKeyStore::PopSignerKeyStore(bool preferSecureEnclave, const std::optional<std::string>& runtimeLane,
                                     std::optional<fs::path> keyStorageBaseDir, const platform::KeyBackend& keyBackend,
                                     const platform::KeychainKeyStore& keychain)
    : secureEnclaveService_(namesOfLane(runtimeLane).secureEnclaveService),
      softwareKeyTagPrefix_(namesOfLane(runtimeLane).softwareKeyTagPrefix),
      preferSecureEnclave_(preferSecureEnclave),
      keyStorageBaseDir_(keyStorageBaseDir ? std::move(*keyStorageBaseDir) : defaultKeyStorageBaseDir()),
      keyBackend_(&keyBackend),
      keychain_(&keychain) {}

std::optional<std::string> PopSignerKeyStore::runtimeLane(const EnvironmentMap& environment) {
  return environmentValue(environment, "ORV_RUNTIME_LANE");
}

fs::path PopSignerKeyStore::defaultKeyStorageBaseDir() {
  // The user-folders layer, not HOME as it stands: an empty or relative HOME would put the keys
  // under whatever folder the program was started in, a different key per folder.
  const fs::path applicationData =
      platform::applicationSupportDirectory().value_or(platform::homeDirectory() / ".local" / "share");
  return applicationData / "Orvane" / "PoPSigner";
}

PopSignerDescriptor PopSignerKeyStore::descriptor(std::string_view profile) const {
  const ManagedSigningKey key = loadOrCreatePrivateKey(profile);
  return PopSignerDescriptor{std::string(profile), publicKeyPEM(key), key.custody()};
}

std::vector<uint8_t> PopSignerKeyStore::sign(std::span<const uint8_t> message, std::string_view profile) const {
  if (message.empty()) fail(Kind::emptyMessage);
  const ManagedSigningKey key = loadOrCreatePrivateKey(profile);
  if (const platform::SigningKey* hardwareKey = key.secureEnclave()) return hardwareKey->signature(message);

  const platform::KeychainKey& keychainKey = *key.keychain();
  if (!keychainKey.supportsECDSASignatureSHA256()) fail(Kind::signingUnavailable);
  std::optional<std::vector<uint8_t>> signature = keychainKey.ecdsaSignatureSHA256(message);
  if (!signature) fail(Kind::signingUnavailable);
  return std::move(*signature);
}

bool PopSignerKeyStore::isValidProfile(std::string_view profile) {
  // \z rather than $, which would also match before a final line break.
  static const Regex pattern("\\A[A-Za-z0-9_.:-]{1,80}\\z");
  return pattern.isFoundIn(profile);
}

namespace {

// The export test: a key whose private half the keychain hands out is not held the way the caller
// relies on. It is refused and left as it is.
void requireNonExtractable(const platform::KeychainKey& key) {
  if (key.exportedPrivateKey()) fail(Kind::keyNotNonExtractable);
}

}  // namespace

PopSignerKeyStore::ManagedSigningKey PopSignerKeyStore::loadOrCreatePrivateKey(std::string_view profile) const {
  if (!isValidProfile(profile)) fail(Kind::invalidProfile);
  const std::string caller(profile);

  // A handle file takes precedence over a keychain key of the same caller.
  if (std::optional<ManagedSigningKey> key =
          loadHandle(keyStorageBaseDir_ / secureEnclaveService_, caller + std::string(handleExtension))) {
    return std::move(*key);
  }

  const std::string tagText = softwareKeyTagPrefix_ + caller;
  const std::span<const uint8_t> tag(reinterpret_cast<const uint8_t*>(tagText.data()), tagText.size());
  if (std::unique_ptr<platform::KeychainKey> found = lookupSoftwarePrivateKey(tag)) {
    requireNonExtractable(*found);
    return ManagedSigningKey(std::move(found));
  }

  if (preferSecureEnclave_ && keyBackend_->isAvailable()) return createSecureEnclaveKey(caller);

  // Creation only tells that a key exists now; the key used is the one the keychain finds by tag.
  createSoftwarePrivateKey(tag);
  std::unique_ptr<platform::KeychainKey> created = lookupSoftwarePrivateKey(tag);
  if (!created) fail(Kind::keychainUnavailable);
  requireNonExtractable(*created);
  return ManagedSigningKey(std::move(created));
}

std::optional<PopSignerKeyStore::ManagedSigningKey> PopSignerKeyStore::loadHandle(const fs::path& folderPath,
                                                                                  const std::string& name) const {
  // A handle that someone else could have planted or could still swap (a link, another owner, a
  // FIFO, group- or world-writable) could hand the caller a key that is not theirs alone: refused,
  // and left where it is.
  std::optional<SecretBytes> handle;
  try {
    std::optional<files::TrustedFolder> folder = files::TrustedFolder::openExisting(folderPath);
    if (!folder) return std::nullopt;
    handle = folder->readFile(name);
  } catch (const std::exception&) {
    fail(Kind::keychainUnavailable);
  }
  if (!handle) return std::nullopt;
  try {
    return ManagedSigningKey(keyBackend_->restoreSigningKey(handle->bytes()));
  } catch (const std::exception&) {
    fail(Kind::keychainUnavailable);
  }
}

PopSignerKeyStore::ManagedSigningKey PopSignerKeyStore::createSecureEnclaveKey(const std::string& profile) const {
  std::unique_ptr<platform::SigningKey> key;
  try {
    key = keyBackend_->createSigningKey();
  } catch (const std::exception&) {
    fail(Kind::keyCreationFailed);
  }

  const fs::path folderPath = keyStorageBaseDir_ / secureEnclaveService_;
  const std::string name = profile + std::string(handleExtension);
  try {
    const files::TrustedFolder folder = files::TrustedFolder::openOrCreate(folderPath);
    // Published without replacing: a handle that another run published first has already been
    // reported and used by it, so it stays and this run takes it too.
    if (folder.publishNew(name, key->dataRepresentation().bytes())) return ManagedSigningKey(std::move(key));
  } catch (const files::UntrustedStorageError&) {
    fail(Kind::keychainUnavailable);
  } catch (const std::exception&) {
    // Not stored; a handle that exists now is taken below.
  }

  key.reset();
  if (std::optional<ManagedSigningKey> existing = loadHandle(folderPath, name)) return std::move(*existing);
  fail(Kind::keyCreationFailed);
}

std::unique_ptr<platform::KeychainKey> PopSignerKeyStore::lookupSoftwarePrivateKey(std::span<const uint8_t> tag) const {
  try {
    return keychain_->findPrivateKey(tag);
  } catch (const platform::KeychainKeyError&) {
    fail(Kind::keychainUnavailable);
  }
}

std::unique_ptr<platform::KeychainKey> PopSignerKeyStore::createSoftwarePrivateKey(std::span<const uint8_t> tag) const {
  if (std::unique_ptr<platform::KeychainKey> key = keychain_->createPrivateKey(tag)) return key;
  // The keychain may have made the key and still answered with nothing.
  std::unique_ptr<platform::KeychainKey> found = lookupSoftwarePrivateKey(tag);
  if (!found) fail(Kind::keyCreationFailed);
  return found;
}

std::string PopSignerKeyStore::publicKeyPEM(const ManagedSigningKey& key) {
  std::vector<uint8_t> der(p256SubjectPublicKeyInfoPrefix.begin(), p256SubjectPublicKeyInfoPrefix.end());
  if (const platform::SigningKey* hardwareKey = key.secureEnclave()) {
    std::vector<uint8_t> raw;
    try {
      raw = hardwareKey->rawPublicKey();
    } catch (const std::exception&) {
      fail(Kind::publicKeyUnavailable);
    }
    if (raw.size() != rawPublicKeySize) fail(Kind::publicKeyUnavailable);
    der.push_back(uncompressedPointPrefix);
    der.insert(der.end(), raw.begin(), raw.end());
  } else {
    const std::optional<std::vector<uint8_t>> point = key.keychain()->publicKeyRepresentation();
    if (!point || point->size() != uncompressedPointSize || point->front() != uncompressedPointPrefix) {
      fail(Kind::publicKeyUnavailable);
    }
    der.insert(der.end(), point->begin(), point->end());
  }
  return pemEncode(der);
}

std::string PopSignerKeyStore::pemEncode(std::span<const uint8_t> der) {
  const std::string base64 = base64Encoded(der);
  std::string pem = "-----BEGIN PUBLIC KEY-----\n";
  for (size_t start = 0; start < base64.size(); start += pemLineLength) {
    pem += base64.substr(start, pemLineLength);
    pem += '\n';
  }
  pem += "-----END PUBLIC KEY-----\n";
  return pem;
}

}  // namespace orv
