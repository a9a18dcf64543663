#include "vault/LocalAgentProfileStore.h"

#include "platform/UserFolders.h"
#include "support/Text.h"
#include "vault/OwnerOnlyFiles.h"
#include "vault/SealedVault.h"

#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace orv {

LocalAgentProfileStoreError LocalAgentProfileStoreError::rejectedStorage(const std::string& reason) {
  return {Kind::rejectedStorage, "Local setup profile rejected: " + reason};
}

LocalAgentProfileStoreError LocalAgentProfileStoreError::unavailable(const std::string& path) {
  return {Kind::unavailable, "Local setup profile unavailable at " + path};
}

LocalAgentProfileStoreError LocalAgentProfileStoreError::invalidAgentProfile() {
  return {Kind::invalidAgentProfile,
          "Agent profile must be 1-64 characters using letters, numbers, dot, underscore, colon, or dash"};
}

LocalAgentProfileStoreError LocalAgentProfileStoreError::invalidKeyMaterial() {
  return {Kind::invalidKeyMaterial, "Agent key material must be a single non-empty token"};
}

namespace {

constexpr std::string_view sealedExtension = ".sealed";
constexpr std::string_view plaintextExtension = ".key";
constexpr std::string_view resealPendingExtension = ".reseal-pending";
constexpr std::string_view roundTripFailure = "sealed agent key did not round-trip; left the existing setup untouched";
constexpr size_t maximumProfileLength = 64;

bool isProfileCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == ':' || c == '-';
}

std::filesystem::path defaultStateDirectory() {
  const char* fromEnvironment = std::getenv("TARNLINK_STATE_DIR");
  if (fromEnvironment && fromEnvironment[0] != '\0') return std::filesystem::absolute(fromEnvironment);
  return platform::homeDirectory() / ".orvane" / "state";
}

// The key, trimmed; it must be one token with no white space inside.
std::string validatedKeyMaterial(std::string_view text) {
  std::string key = trimmed(text);
  if (key.empty() || containsWhiteSpace(key)) throw LocalAgentProfileStoreError::invalidKeyMaterial();
  return key;
}

std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Bytes read from a key file hold a secret: wiped before they are freed.
struct WipedBytes {
  std::vector<uint8_t> bytes;
  ~WipedBytes() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

}  // namespace

LocalAgentProfileStore::LocalAgentProfileStore(std::optional<std::filesystem::path> stateDirectory,
                                               const platform::KeyBackend& backend)
    : stateDirectory_(stateDirectory ? std::move(*stateDirectory) : defaultStateDirectory()), backend_(&backend) {}

std::string LocalAgentProfileStore::validateProfile(std::string_view profile) const {
  // The rule is ^[A-Za-z0-9_.:-]{1,64}$ after trimming. Every allowed character is one ASCII byte
  // and any other byte breaks it, so it is tested byte by byte: compiling a regular expression
  // would cost a short-lived reader of one key more than all of its file work.
  std::string identifier = trimmed(profile);
  if (identifier.empty() || identifier.size() > maximumProfileLength ||
      !std::all_of(identifier.begin(), identifier.end(), isProfileCharacter)) {
    throw LocalAgentProfileStoreError::invalidAgentProfile();
  }
  return identifier;
}

std::filesystem::path LocalAgentProfileStore::keyFolder() const { return stateDirectory_ / "agent-keys"; }

std::filesystem::path LocalAgentProfileStore::profileFile(const std::string& profile,
                                                          std::string_view extension) const {
  return keyFolder() / (profile + std::string(extension));
}

void LocalAgentProfileStore::rejectSymlink(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw LocalAgentProfileStoreError::unavailable(path.string());
  if (S_ISLNK(info.st_mode))
    throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " must not be a symlink");
}

void LocalAgentProfileStore::requireCurrentOwner(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw LocalAgentProfileStoreError::unavailable(path.string());
  if (info.st_uid != ::getuid()) {
    throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " is not owned by the current user");
  }
}

void LocalAgentProfileStore::requireOwnerOnlyMode(const std::filesystem::path& path, FileType expectedType) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw LocalAgentProfileStoreError::unavailable(path.string());
  const bool typeMatches = expectedType == FileType::directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  if (!typeMatches) throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " has the wrong file type");
  if ((info.st_mode & 0077) != 0) {
    throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " must be owner-only");
  }
}

void LocalAgentProfileStore::checkFolder() const {
  const std::filesystem::path folder = keyFolder();
  rejectSymlink(folder);
  requireCurrentOwner(folder);
  requireOwnerOnlyMode(folder, FileType::directory);
}

void LocalAgentProfileStore::checkFile(const std::filesystem::path& path) const {
  rejectSymlink(path);
  requireCurrentOwner(path);
  requireOwnerOnlyMode(path, FileType::regularFile);
}

void LocalAgentProfileStore::ensureOwnerOnlyDirectory(const std::filesystem::path& folder) const {
  if (!files::exists(folder)) {
    files::createOwnerOnlyDirectories(folder);
    files::setMode(folder, 0700);
    requireCurrentOwner(folder);
    requireOwnerOnlyMode(folder, FileType::directory);
  } else {
    checkFolder();
  }
  // Linux has no per-folder backup exclusion to set; the folder's modes already keep it private.
}

void LocalAgentProfileStore::storeOrvane(std::string_view agentKey, std::string_view profile) const {
  const std::string identifier = validateProfile(profile);
  const std::string key = validatedKeyMaterial(agentKey);
  ensureOwnerOnlyDirectory(keyFolder());
  if (SealedVault::isSupported(*backend_)) {
    storeSealed(key, identifier);
  } else {
    storeLegacyPlaintext(key, identifier);
  }
}

void LocalAgentProfileStore::storeSealed(const std::string& key, const std::string& profile) const {
  const SealedVault vault(stateDirectory_, SealedVault::Configuration::agentKeys(), *backend_);
  const std::filesystem::path sealedPath = profileFile(profile, sealedExtension);

  if (files::exists(sealedPath)) {
    checkFile(sealedPath);
    try {
      const SecretBytes plaintext = vault.open(files::readBytes(sealedPath));
      if (utf8Repaired(plaintext.bytes()) == key) {
        removeLegacyPlaintextIfPresent(profile);
        return;
      }
    } catch (const std::exception&) {
      // An envelope that no longer opens is simply replaced below.
    }
  }

  const std::vector<uint8_t> envelope = vault.seal(bytesOf(key));
  // The new envelope is proven to open before it replaces anything, so a failed store never
  // costs the profile the key it already had.
  const std::filesystem::path temporary = files::writeTemporarySibling(sealedPath, envelope);
  try {
    checkFile(temporary);
    const SecretBytes plaintext = vault.open(files::readBytes(temporary));
    if (utf8Repaired(plaintext.bytes()) != key) {
      throw LocalAgentProfileStoreError::rejectedStorage(std::string(roundTripFailure));
    }
    files::replace(temporary, sealedPath);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  files::setMode(sealedPath, 0600);
  removeLegacyPlaintextIfPresent(profile);
}

void LocalAgentProfileStore::storeLegacyPlaintext(const std::string& key, const std::string& profile) const {
  const std::filesystem::path keyPath = profileFile(profile, plaintextExtension);
  bool alreadyHeld = false;
  if (files::exists(keyPath)) {
    checkFile(keyPath);
    try {
      WipedBytes stored{files::readBytes(keyPath)};
      const std::string_view text(reinterpret_cast<const char*>(stored.bytes.data()), stored.bytes.size());
      alreadyHeld = isValidUTF8(text) && trimmed(text) == key;
    } catch (const std::system_error&) {
      // Unreadable: written anew below.
    }
  }
  if (!alreadyHeld) {
    files::writeOwnerOnlyAtomically(keyPath, bytesOf(key));
    requireCurrentOwner(keyPath);
    requireOwnerOnlyMode(keyPath, FileType::regularFile);
  }
  // A sealed copy left from earlier would win over this key on every later read.
  removeIfPresent(profileFile(profile, sealedExtension));
}

void LocalAgentProfileStore::removeIfPresent(const std::filesystem::path& path) const {
  if (!files::exists(path)) return;
  rejectSymlink(path);
  files::remove(path);
}

void LocalAgentProfileStore::removeLegacyPlaintextIfPresent(const std::string& profile) const {
  removeIfPresent(profileFile(profile, plaintextExtension));
  removeIfPresent(profileFile(profile, resealPendingExtension));
}

std::string LocalAgentProfileStore::readOrvane(std::string_view profile) const {
  const std::string identifier = validateProfile(profile);
  const std::filesystem::path sealedPath = profileFile(identifier, sealedExtension);
  const std::filesystem::path keyPath = profileFile(identifier, plaintextExtension);
  std::string text;
  if (files::exists(sealedPath)) {
    checkFolder();
    checkFile(sealedPath);
    const SealedVault vault(stateDirectory_, SealedVault::Configuration::agentKeys(), *backend_);
    const SecretBytes plaintext = vault.open(files::readBytes(sealedPath));
    text = utf8Repaired(plaintext.bytes());
  } else if (files::exists(keyPath)) {
    checkFolder();
    checkFile(keyPath);
    WipedBytes stored{files::readBytes(keyPath)};
    text.assign(reinterpret_cast<const char*>(stored.bytes.data()), stored.bytes.size());
    if (!isValidUTF8(text)) {
      OPENSSL_cleanse(text.data(), text.size());
      files::throwErrno(EILSEQ, "The stored key is not UTF-8 text:", keyPath);
    }
  } else {
    throw LocalAgentProfileStoreError::unavailable(keyPath.string());
  }
  std::string key;
  try {
    key = validatedKeyMaterial(text);
  } catch (...) {
    OPENSSL_cleanse(text.data(), text.size());
    throw;
  }
  OPENSSL_cleanse(text.data(), text.size());
  return key;
}

bool LocalAgentProfileStore::hasOrvane(std::string_view profile) const {
  const std::string identifier = validateProfile(profile);
  std::filesystem::path candidate = profileFile(identifier, sealedExtension);
  if (!files::exists(candidate)) {
    candidate = profileFile(identifier, plaintextExtension);
    if (!files::exists(candidate)) return false;
  }
  checkFolder();
  checkFile(candidate);
  return true;
}

std::string LocalAgentProfileStore::keyPath(std::string_view profile) const {
  const std::string identifier = validateProfile(profile);
  const std::filesystem::path sealedPath = profileFile(identifier, sealedExtension);
  return (files::exists(sealedPath) ? sealedPath : profileFile(identifier, plaintextExtension)).string();
}

void LocalAgentProfileStore::deleteOrvane(std::string_view profile) const {
  const std::string identifier = validateProfile(profile);
  for (const std::string_view extension : {sealedExtension, plaintextExtension, resealPendingExtension}) {
    removeIfPresent(profileFile(identifier, extension));
  }
}

}  // namespace orv
