/*
 * Seals bytes to a hardware-held P-256 key-agreement key and opens them again. Sealing loads the
 * key from its stored handle, or creates one and publishes its handle. It then agrees a secret
 * with a fresh ephemeral key, derives an AES-GCM key with HKDF-SHA256, and encodes an envelope of
 * magic, version, key length, ephemeral public key and ciphertext. Opening decodes the envelope
 * first, restores the key from its handle with an optional authentication context, and repeats the
 * agreement and derivation. Handles live in a seal folder under the state directory that is opened
 * and checked on each use, and untrusted storage there becomes a rejectedKeyStorage error.
 */
#include "vault/SealedVault.h"

#include "vault/Crypto.h"
#include "vault/OwnerOnlyFiles.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace orv {

namespace fs = std::filesystem;

namespace {

// Size in bytes of the key that HKDF derives for AES-GCM.
constexpr size_t derivedKeySize = 32;
// Four magic bytes, one version byte and two length bytes, as encodeEnvelope writes them and
// decodeEnvelope reads them.
constexpr size_t envelopeHeaderSize = 7;
// The header plus at least one byte; checked before any header byte is indexed.
constexpr size_t shortestEnvelope = 8;

std::vector<uint8_t> bytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Views the text's bytes without copying; used for the HKDF salt.
std::span<const uint8_t> spanOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A key handle decides which key every later envelope is sealed to, so storage that someone else
// could have planted, or could still swap, is refused.
template <typename Step>
auto refusingUntrustedStorage(Step step) {
  try {
    return step();
  } catch (const files::UntrustedStorageError& error) {
    // Only UntrustedStorageError is translated; filesystem errors and all others pass through
    // unchanged.
    throw SealedVaultError::rejectedKeyStorage(error.what());
  }
}

}  // namespace

// The opened and checked seal folder.
class SealedVault::SealFolder {
 public:
  // Construction opens the folder, creating it if it is missing, and checks it.
  explicit SealFolder(fs::path path)
      : folder_(refusingUntrustedStorage([&] { return files::TrustedFolder::openOrCreate(std::move(path)); })) {}

  // The handle's bytes; nothing when no handle of that name exists.
  std::optional<SecretBytes> readHandle(const std::string& name) const {
    return refusingUntrustedStorage([&] { return folder_.readFile(name); });
  }

  // Losing the handle loses every envelope sealed to it, so it is on disk before it is published,
  // and a published one is never replaced. False when the name is taken already.
  bool persistHandle(const std::string& name, std::span<const uint8_t> data) const {
    return folder_.publishNew(name, data);
  }

 private:
  files::TrustedFolder folder_;
};

// Each factory pairs a Kind with its message, appending the detail where one is given.
SealedVaultError SealedVaultError::accessControlCreationFailed(const std::string& detail) {
  return SealedVaultError(Kind::accessControlCreationFailed, "Could not create the unlock policy: " + detail);
}

SealedVaultError SealedVaultError::userAuthenticationFailed(const std::string& detail) {
  return SealedVaultError(Kind::userAuthenticationFailed, "macOS unlock failed: " + detail);
}

SealedVaultError SealedVaultError::secureEnclaveUnavailable() {
  return SealedVaultError(Kind::secureEnclaveUnavailable,
                          "This Mac has no Secure Enclave, so keys can't be hardware-sealed.");
}

SealedVaultError SealedVaultError::secureEnclaveKeyHandleMissing() {
  return SealedVaultError(Kind::secureEnclaveKeyHandleMissing,
                          "The Secure Enclave key for this vault is missing on this Mac, so the sealed data can't be "
                          "opened here. If you moved or restored this machine, disable hardware-sealed unlock in "
                          "Settings > Security to reset it.");
}

SealedVaultError SealedVaultError::malformedEnvelope() {
  return SealedVaultError(Kind::malformedEnvelope, "The sealed key file is corrupt or has an unexpected format.");
}

SealedVaultError SealedVaultError::rejectedKeyStorage(const std::string& reason) {
  return SealedVaultError(Kind::rejectedKeyStorage, "Secure Enclave key storage rejected: " + reason);
}

// Each configuration is built once, on first use, and returned by reference. The two differ in
// handle file name, the flag passed to key creation as requireUserPresence, and the HKDF info, so
// their keys and derived keys stay apart.
const SealedVault::Configuration& SealedVault::Configuration::operatorBootstrap() {
  static const Configuration configuration{"se-keyagreement.bin", true, bytesOf("orvane/at-rest")};
  return configuration;
}

const SealedVault::Configuration& SealedVault::Configuration::agentKeys() {
  static const Configuration configuration{"se-agentkeys.bin", false, bytesOf("orvane/agent-keys")};
  return configuration;
}

bool SealedVault::isSupported(const platform::KeyBackend& backend) { return backend.isAvailable(); }

// Only a pointer to the backend is kept, so the backend must outlive the vault.
SealedVault::SealedVault(fs::path stateDirectory, Configuration configuration, const platform::KeyBackend& backend)
    : stateDirectory_(std::move(stateDirectory)), configuration_(std::move(configuration)), backend_(&backend) {}

std::vector<uint8_t> SealedVault::seal(std::span<const uint8_t> plaintext) const {
  std::unique_ptr<platform::KeyAgreementKey> enclaveKey = loadOrCreateEnclaveKey();
  // Each call uses a new ephemeral key, so sealing the same plaintext twice gives different
  // envelopes.
  crypto::P256PrivateKey ephemeral = crypto::P256PrivateKey::generate();
  SecretBytes sharedSecret = ephemeral.sharedSecret(crypto::P256PublicKey::fromRaw(enclaveKey->rawPublicKey()));
  SecretBytes key = derivedKey(sharedSecret);
  return encodeEnvelope(ephemeral.rawPublicKey(), crypto::aesGCMSeal(key.bytes(), plaintext));
}

SecretBytes SealedVault::open(std::span<const uint8_t> envelope, const platform::AuthenticationContext* context) const {
  // Malformed input fails here, before any key is touched.
  DecodedEnvelope decoded = decodeEnvelope(envelope);
  // Availability is checked after decoding, so a malformed envelope reports malformedEnvelope even
  // where no hardware exists.
  if (!backend_->isAvailable()) throw SealedVaultError::secureEnclaveUnavailable();

  std::optional<SecretBytes> handle = handleFolder().readHandle(configuration_.handleFileName);
  // open never creates a key, unlike seal; with no handle there is nothing to restore.
  if (!handle) throw SealedVaultError::secureEnclaveKeyHandleMissing();
  // The context is handed on so that the backend can use an earlier confirmation; seal passes
  // none.
  std::unique_ptr<platform::KeyAgreementKey> enclaveKey = backend_->restoreKeyAgreementKey(handle->bytes(), context);
  crypto::P256PublicKey ephemeral = crypto::P256PublicKey::fromRaw(decoded.ephemeralPublicKey);

  SecretBytes sharedSecret;
  // Only an error from the agreement step is reported as failed authentication; an error from
  // restoring the key passes through as it is.
  try {
    sharedSecret = enclaveKey->sharedSecret(ephemeral.raw());
  } catch (const platform::KeyBackendError& error) {
    throw SealedVaultError::userAuthenticationFailed(error.what());
  }
  SecretBytes key = derivedKey(sharedSecret);
  return crypto::aesGCMOpen(key.bytes(), decoded.ciphertext);
}

// The same path that handleFolder opens, for callers that need it without opening the folder.
fs::path SealedVault::handlePath(const fs::path& stateDirectory, const Configuration& configuration) {
  return stateDirectory / handleFolderName / configuration.handleFileName;
}

// Every call makes a new SealFolder, so the folder is opened and checked again each time.
SealedVault::SealFolder SealedVault::handleFolder() const { return SealFolder(stateDirectory_ / handleFolderName); }

std::unique_ptr<platform::KeyAgreementKey> SealedVault::loadOrCreateEnclaveKey() const {
  if (!backend_->isAvailable()) throw SealedVaultError::secureEnclaveUnavailable();
  const SealFolder folder = handleFolder();
  const std::string& name = configuration_.handleFileName;
  // A stored handle always wins; a key is created only when none is stored.
  if (std::optional<SecretBytes> handle = folder.readHandle(name)) {
    return backend_->restoreKeyAgreementKey(handle->bytes(), nullptr);
  }

  std::unique_ptr<platform::KeyAgreementKey> key;
  try {
    key = backend_->createKeyAgreementKey(configuration_.requireUserPresence, nullptr);
  } catch (const platform::KeyAccessPolicyError& error) {
    // An empty message is replaced by "unknown", so the text never ends at the colon.
    throw SealedVaultError::accessControlCreationFailed(*error.what() ? error.what() : "unknown");
  }
  if (folder.persistHandle(name, key->dataRepresentation().bytes())) return key;

  // Another process published its key first. Drop ours and seal to that one, so that neither
  // process's envelopes are orphaned by the other's handle.
  std::optional<SecretBytes> existing = folder.readHandle(name);
  // The name was taken, yet no handle can be read now, for instance because it was removed in
  // between.
  if (!existing) throw SealedVaultError::secureEnclaveKeyHandleMissing();
  return backend_->restoreKeyAgreementKey(existing->bytes(), nullptr);
}

SecretBytes SealedVault::derivedKey(const SecretBytes& sharedSecret) const {
  // The same shared secret, salt and info always give the same 32 bytes, which is how open
  // recovers the key that seal used.
  return crypto::hkdfSHA256(sharedSecret.bytes(), spanOf(hkdfSalt), configuration_.hkdfInfo, derivedKeySize);
}

std::vector<uint8_t> SealedVault::encodeEnvelope(std::span<const uint8_t> ephemeralPublicKey,
                                                 std::span<const uint8_t> ciphertext) {
  // The length field has two bytes; a longer key can only be a programming error.
  if (ephemeralPublicKey.size() > 0xFFFF) std::terminate();
  std::vector<uint8_t> envelope(envelopeMagic.begin(), envelopeMagic.end());
  envelope.reserve(envelopeHeaderSize + ephemeralPublicKey.size() + ciphertext.size());
  envelope.push_back(envelopeVersion);
  // The key length is written big-endian: 65 bytes become 0x00 0x41.
  envelope.push_back(static_cast<uint8_t>(ephemeralPublicKey.size() >> 8));
  envelope.push_back(static_cast<uint8_t>(ephemeralPublicKey.size() & 0xFF));
  envelope.insert(envelope.end(), ephemeralPublicKey.begin(), ephemeralPublicKey.end());
  envelope.insert(envelope.end(), ciphertext.begin(), ciphertext.end());
  return envelope;
}

SealedVault::DecodedEnvelope SealedVault::decodeEnvelope(std::span<const uint8_t> envelope) {
  if (envelope.size() < shortestEnvelope || !std::equal(envelopeMagic.begin(), envelopeMagic.end(), envelope.begin()) ||
      envelope[4] != envelopeVersion) {
    throw SealedVaultError::malformedEnvelope();
  }
  // Reads the length back big-endian: bytes 0x01 0x02 give 258.
  const size_t keyLength = size_t{envelope[5]} * 256 + envelope[6];
  // Only the key has to fit; the ciphertext may be empty. With 8 bytes and a stated length of 1,
  // the key is byte 7 and the ciphertext is empty.
  if (envelope.size() < envelopeHeaderSize + keyLength) throw SealedVaultError::malformedEnvelope();
  return DecodedEnvelope{envelope.subspan(envelopeHeaderSize, keyLength),
                         envelope.subspan(envelopeHeaderSize + keyLength)};
}

}  // namespace orv
