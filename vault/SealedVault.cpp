#include "vault/SealedVault.h"

#include "vault/OwnerOnlyFiles.h"

#include "vault/Crypto.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

namespace orv {

namespace fs = std::filesystem;

namespace {

using files::FileDescriptor;

constexpr size_t derivedKeySize = 32;
constexpr size_t envelopeHeaderSize = 7;
constexpr size_t shortestEnvelope = 8;
constexpr mode_t ownerOnlyFolderMode = 0700;
constexpr mode_t ownerOnlyFileMode = 0600;

std::vector<uint8_t> bytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::span<const uint8_t> spanOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

[[noreturn]] void throwFileError(const char* operation, const fs::path& path, int error) {
  throw fs::filesystem_error(operation, path, std::error_code(error, std::generic_category()));
}

// A key handle decides which key every later envelope is sealed to, so storage that someone else
// could have planted, or could still swap, is refused. Reading by others stays allowed.
void requireTrustedStorage(const struct stat& status, const fs::path& path, mode_t expectedType) {
  if (status.st_uid != getuid()) {
    throw SealedVaultError::rejectedKeyStorage(path.string() + " is not owned by the current user");
  }
  if ((status.st_mode & S_IFMT) != expectedType) {
    throw SealedVaultError::rejectedKeyStorage(path.string() + " has the wrong file type");
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw SealedVaultError::rejectedKeyStorage(path.string() + " must not be writable by group or others");
  }
}

// Creates the folder and its missing parents, each with mode 0700.
void createOwnerOnlyFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path path = folder; !path.empty(); path = path.parent_path()) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 || errno != ENOENT) break;
    missing.push_back(path);
    if (path == path.parent_path()) break;
  }
  for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
    if (::mkdir(path->c_str(), ownerOnlyFolderMode) != 0) {
      if (errno == EEXIST) continue;  // made by a concurrent process; checked when opened
      throwFileError("Could not create the seal folder", *path, errno);
    }
    // The umask may have taken bits away.
    if (::chmod(path->c_str(), ownerOnlyFolderMode) != 0) throwFileError("Could not set permissions", *path, errno);
  }
}

std::string randomSuffix() {
  uint8_t random[8];
  if (RAND_bytes(random, sizeof random) != 1) throw crypto::CryptoError("Could not make a random name.");
  std::string suffix;
  for (uint8_t byte : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    suffix += hex;
  }
  return suffix;
}

void writeAll(int descriptor, std::span<const uint8_t> bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwFileError("Could not write the key handle", path, errno);
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

}  // namespace

// The opened seal folder. Handles are read and published relative to this descriptor, so the
// folder that was checked is the folder that is used.
class SealedVault::SealFolder {
 public:
  explicit SealFolder(fs::path path) : path_(std::move(path)), descriptor_(openChecked(path_)) {}

  // The handle's bytes; nothing when no handle of that name exists.
  std::optional<SecretBytes> readHandle(const std::string& name) const {
    const fs::path handlePath = path_ / name;
    // Non-blocking, so a FIFO planted at the name cannot hang the open.
    FileDescriptor handle(::openat(descriptor_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!handle.isOpen()) {
      if (errno == ENOENT) return std::nullopt;
      if (errno == ELOOP) throw SealedVaultError::rejectedKeyStorage(handlePath.string() + " must not be a symlink");
      throwFileError("Could not open the key handle", handlePath, errno);
    }
    struct stat status {};
    if (::fstat(handle.get(), &status) != 0) throwFileError("Could not read the key handle", handlePath, errno);
    requireTrustedStorage(status, handlePath, S_IFREG);

    SecretBytes bytes(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    while (filled < bytes.size()) {
      ssize_t count = ::read(handle.get(), bytes.data() + filled, bytes.size() - filled);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) throwFileError("Could not read the key handle", handlePath, errno);
      if (count == 0) throwFileError("Could not read the key handle", handlePath, EIO);
      filled += static_cast<size_t>(count);
    }
    return bytes;
  }

  // Publishes a complete handle under `name` without ever replacing one: it is written to a fresh
  // private file first and then linked into place. False when the name is taken already.
  bool persistHandle(const std::string& name, std::span<const uint8_t> data) const {
    const fs::path handlePath = path_ / name;
    const std::string temporaryName = "." + name + "." + randomSuffix();
    FileDescriptor file(::openat(descriptor_.get(), temporaryName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnlyFileMode));
    if (!file.isOpen()) throwFileError("Could not create the key handle", path_ / temporaryName, errno);
    struct RemoveTemporary {
      int folder;
      const std::string& name;
      ~RemoveTemporary() { ::unlinkat(folder, name.c_str(), 0); }
    } removeTemporary{descriptor_.get(), temporaryName};

    writeAll(file.get(), data, handlePath);
    if (::fchmod(file.get(), ownerOnlyFileMode) != 0) throwFileError("Could not set permissions", handlePath, errno);
    // Losing the handle loses every envelope sealed to it, so it is on disk before it is published.
    if (::fsync(file.get()) != 0) throwFileError("Could not write the key handle", handlePath, errno);

    if (::linkat(descriptor_.get(), temporaryName.c_str(), descriptor_.get(), name.c_str(), 0) != 0) {
      if (errno == EEXIST) return false;
      throwFileError("Could not publish the key handle", handlePath, errno);
    }
    ::fsync(descriptor_.get());  // the handle is published either way; this only hastens it to disk
    return true;
  }

 private:
  static FileDescriptor openChecked(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) createOwnerOnlyFolders(path);

    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
      const int error = errno;
      // A link or a file in the folder's place; ENOTDIR alone could also mean a parent that is no folder.
      if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &status) == 0) {
        throw SealedVaultError::rejectedKeyStorage(
            path.string() + (S_ISLNK(status.st_mode) ? " must not be a symlink" : " has the wrong file type"));
      }
      throwFileError("Could not open the seal folder", path, error);
    }
    if (::fstat(folder.get(), &status) != 0) throwFileError("Could not open the seal folder", path, errno);
    requireTrustedStorage(status, path, S_IFDIR);
    return folder;
  }

  fs::path path_;
  FileDescriptor descriptor_;
};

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

const SealedVault::Configuration& SealedVault::Configuration::operatorBootstrap() {
  static const Configuration configuration{"se-keyagreement.bin", true, bytesOf("orvane/at-rest")};
  return configuration;
}

const SealedVault::Configuration& SealedVault::Configuration::agentKeys() {
  static const Configuration configuration{"se-agentkeys.bin", false, bytesOf("orvane/agent-keys")};
  return configuration;
}

bool SealedVault::isSupported(const platform::KeyBackend& backend) { return backend.isAvailable(); }

SealedVault::SealedVault(fs::path stateDirectory, Configuration configuration, const platform::KeyBackend& backend)
    : stateDirectory_(std::move(stateDirectory)), configuration_(std::move(configuration)), backend_(&backend) {}

std::vector<uint8_t> SealedVault::seal(std::span<const uint8_t> plaintext) const {
  std::unique_ptr<platform::KeyAgreementKey> enclaveKey = loadOrCreateEnclaveKey();
  crypto::P256PrivateKey ephemeral = crypto::P256PrivateKey::generate();
  SecretBytes sharedSecret = ephemeral.sharedSecret(crypto::P256PublicKey::fromRaw(enclaveKey->rawPublicKey()));
  SecretBytes key = derivedKey(sharedSecret);
  return encodeEnvelope(ephemeral.rawPublicKey(), crypto::aesGCMSeal(key.bytes(), plaintext));
}

SecretBytes SealedVault::open(std::span<const uint8_t> envelope, const platform::AuthenticationContext* context) const {
  // Malformed input fails here, before any key is touched.
  DecodedEnvelope decoded = decodeEnvelope(envelope);
  if (!backend_->isAvailable()) throw SealedVaultError::secureEnclaveUnavailable();

  std::optional<SecretBytes> handle = handleFolder().readHandle(configuration_.handleFileName);
  if (!handle) throw SealedVaultError::secureEnclaveKeyHandleMissing();
  std::unique_ptr<platform::KeyAgreementKey> enclaveKey = backend_->restoreKeyAgreementKey(handle->bytes(), context);
  crypto::P256PublicKey ephemeral = crypto::P256PublicKey::fromRaw(decoded.ephemeralPublicKey);

  SecretBytes sharedSecret;
  try {
    sharedSecret = enclaveKey->sharedSecret(ephemeral.raw());
  } catch (const platform::KeyBackendError& error) {
    throw SealedVaultError::userAuthenticationFailed(error.what());
  }
  SecretBytes key = derivedKey(sharedSecret);
  return crypto::aesGCMOpen(key.bytes(), decoded.ciphertext);
}

SealedVault::SealFolder SealedVault::handleFolder() const { return SealFolder(stateDirectory_ / "seal"); }

std::unique_ptr<platform::KeyAgreementKey> SealedVault::loadOrCreateEnclaveKey() const {
  if (!backend_->isAvailable()) throw SealedVaultError::secureEnclaveUnavailable();
  const SealFolder folder = handleFolder();
  const std::string& name = configuration_.handleFileName;
  if (std::optional<SecretBytes> handle = folder.readHandle(name)) {
    return backend_->restoreKeyAgreementKey(handle->bytes(), nullptr);
  }

  std::unique_ptr<platform::KeyAgreementKey> key;
  try {
    key = backend_->createKeyAgreementKey(configuration_.requireUserPresence, nullptr);
  } catch (const platform::KeyAccessPolicyError& error) {
    throw SealedVaultError::accessControlCreationFailed(*error.what() ? error.what() : "unknown");
  }
  if (folder.persistHandle(name, key->dataRepresentation().bytes())) return key;

  // Another process published its key first. Drop ours and seal to that one, so that neither
  // process's envelopes are orphaned by the other's handle.
  std::optional<SecretBytes> existing = folder.readHandle(name);
  if (!existing) throw SealedVaultError::secureEnclaveKeyHandleMissing();
  return backend_->restoreKeyAgreementKey(existing->bytes(), nullptr);
}

SecretBytes SealedVault::derivedKey(const SecretBytes& sharedSecret) const {
  return crypto::hkdfSHA256(sharedSecret.bytes(), spanOf(hkdfSalt), configuration_.hkdfInfo, derivedKeySize);
}

std::vector<uint8_t> SealedVault::encodeEnvelope(std::span<const uint8_t> ephemeralPublicKey,
                                                 std::span<const uint8_t> ciphertext) {
  // The length field has two bytes; a longer key can only be a programming error.
  if (ephemeralPublicKey.size() > 0xFFFF) std::terminate();
  std::vector<uint8_t> envelope(envelopeMagic.begin(), envelopeMagic.end());
  envelope.reserve(envelopeHeaderSize + ephemeralPublicKey.size() + ciphertext.size());
  envelope.push_back(envelopeVersion);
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
  const size_t keyLength = size_t{envelope[5]} * 256 + envelope[6];
  if (envelope.size() < envelopeHeaderSize + keyLength) throw SealedVaultError::malformedEnvelope();
  return DecodedEnvelope{envelope.subspan(envelopeHeaderSize, keyLength),
                         envelope.subspan(envelopeHeaderSize + keyLength)};
}

}  // namespace orv
