#include "vault/LocalAgentProfileStore.h"

#include "platform/UserFolders.h"
#include "support/Text.h"
#include "vault/OwnerOnlyFiles.h"
#include "vault/SealedVault.h"

#include <fcntl.h>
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

namespace {

void requireOwner(const struct stat& info, const std::filesystem::path& path) {
  if (info.st_uid != ::getuid()) {
    throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " is not owned by the current user");
  }
}

void requireTypeAndMode(const struct stat& info, const std::filesystem::path& path, bool directory) {
  const bool typeMatches = directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  if (!typeMatches) throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " has the wrong file type");
  if ((info.st_mode & 0077) != 0) {
    throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " must be owner-only");
  }
}

}  // namespace

void LocalAgentProfileStore::requireCurrentOwner(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw LocalAgentProfileStoreError::unavailable(path.string());
  requireOwner(info, path);
}

void LocalAgentProfileStore::requireOwnerOnlyMode(const std::filesystem::path& path, FileType expectedType) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw LocalAgentProfileStoreError::unavailable(path.string());
  requireTypeAndMode(info, path, expectedType == FileType::directory);
}

void LocalAgentProfileStore::requireTrusted(const struct stat& info, const std::filesystem::path& path,
                                            FileType expectedType) {
  if (S_ISLNK(info.st_mode))
    throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " must not be a symlink");
  requireOwner(info, path);
  requireTypeAndMode(info, path, expectedType == FileType::directory);
}

// The key folder opened once, without following a link: every file is then looked up, checked and
// read relative to it, so the folder that passed the checks is the folder that is read, whatever is
// put at its path meanwhile. A file is opened without following a link and without blocking (a FIFO
// put in its place cannot hang the reader), and the opened file itself is checked.
class LocalAgentProfileStore::KeyFolder {
 public:
  // Nothing, with errno set, when no folder can be opened at `path` (missing, a link, a file).
  static std::optional<KeyFolder> open(std::filesystem::path path) {
    files::FileDescriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) return std::nullopt;
    // A link opened as itself is no folder to look into.
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return std::nullopt;
    }
    return KeyFolder(std::move(path), std::move(folder));
  }

  const std::filesystem::path& path() const { return path_; }

  // The file-exists test, following links: a dangling link does not exist.
  bool contains(const std::string& name) const {
    struct stat info {};
    return ::fstatat(folder_.get(), name.c_str(), &info, 0) == 0;
  }

  // The folder checks on the folder that was opened.
  void check() const {
    struct stat info {};
    if (::fstat(folder_.get(), &info) != 0) files::throwErrno(errno, "Could not read", path_);
    requireTrusted(info, path_, FileType::directory);
  }

  // The file checks, opening nothing.
  void checkFile(const std::string& name) const {
    const std::filesystem::path path = path_ / name;
    struct stat info {};
    if (::fstatat(folder_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      throw LocalAgentProfileStoreError::unavailable(path.string());
    }
    requireTrusted(info, path, FileType::regularFile);
  }

  // The file opened and then checked. When it cannot be opened, the verdict is the file checks'
  // on what stands at the name, else the open's own failure; a file gone meanwhile is unavailable.
  files::FileDescriptor openCheckedFile(const std::string& name) const {
    const std::filesystem::path path = path_ / name;
    files::FileDescriptor file = files::openForReading(folder_.get(), name);
    if (!file.isOpen()) {
      const int error = errno;
      // Gone since it was found, even if something stands at the name again by now.
      if (error == ENOENT) throw LocalAgentProfileStoreError::unavailable(path.string());
      checkFile(name);
      files::throwErrno(error, "Could not read", path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) files::throwErrno(errno, "Could not read", path);
    requireTrusted(info, path, FileType::regularFile);
    return file;
  }

  // An opened key file's bytes; one larger than any key file is refused.
  static SecretBytes read(const files::FileDescriptor& file, const std::filesystem::path& path) {
    try {
      return files::readAtMost(file.get(), maximumKeyFileBytes, path);
    } catch (const files::FileTooLargeError&) {
      throw LocalAgentProfileStoreError::rejectedStorage(path.string() + " is too large");
    }
  }

  SecretBytes readCheckedFile(const std::string& name) const { return read(openCheckedFile(name), path_ / name); }

 private:
  KeyFolder(std::filesystem::path path, files::FileDescriptor folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  std::filesystem::path path_;
  files::FileDescriptor folder_;
};

// The profile's key file in its opened key folder.
struct LocalAgentProfileStore::KeyFile {
  KeyFolder folder;
  std::string name;
  bool sealed;
};

void LocalAgentProfileStore::checkFolder() const {
  const std::filesystem::path folder = keyFolder();
  rejectSymlink(folder);
  requireCurrentOwner(folder);
  requireOwnerOnlyMode(folder, FileType::directory);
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
  const KeyFolder folder = openCheckedKeyFolder();
  if (SealedVault::isSupported(*backend_)) {
    storeSealed(key, identifier, folder);
  } else {
    storeLegacyPlaintext(key, identifier, folder);
  }
}

void LocalAgentProfileStore::refuseUnopenedKeyFolder(int error) const {
  // The folder passes its checks now but could not be opened a moment ago: it was swapped or
  // removed meanwhile, as a path that vanishes between checks.
  if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
    throw LocalAgentProfileStoreError::unavailable(keyFolder().string());
  }
  files::throwErrno(error, "Could not open the folder", keyFolder());
}

LocalAgentProfileStore::KeyFolder LocalAgentProfileStore::openCheckedKeyFolder() const {
  std::optional<KeyFolder> folder = KeyFolder::open(keyFolder());
  if (!folder) {
    const int error = errno;
    checkFolder();  // what stands there now, when it is no longer the folder that passed
    refuseUnopenedKeyFolder(error);
  }
  folder->check();
  return std::move(*folder);
}

void LocalAgentProfileStore::storeSealed(const std::string& key, const std::string& profile,
                                         const KeyFolder& folder) const {
  const SealedVault vault(stateDirectory_, SealedVault::Configuration::agentKeys(), *backend_);
  const std::string sealedName = profile + std::string(sealedExtension);
  const std::filesystem::path sealedPath = folder.path() / sealedName;

  if (folder.contains(sealedName)) {
    const files::FileDescriptor existing = folder.openCheckedFile(sealedName);
    try {
      const SecretBytes plaintext = vault.open(KeyFolder::read(existing, sealedPath).bytes());
      if (utf8Repaired(plaintext.bytes()) == key) {
        removeLegacyPlaintextIfPresent(profile);
        return;
      }
    } catch (const std::exception&) {
      // An envelope that cannot be read or no longer opens is simply replaced below.
    }
  }

  const std::vector<uint8_t> envelope = vault.seal(bytesOf(key));
  // The new envelope is proven to open before it replaces anything, so a failed store never
  // costs the profile the key it already had.
  const std::filesystem::path temporary = files::writeTemporarySibling(sealedPath, envelope);
  try {
    const SecretBytes plaintext = vault.open(folder.readCheckedFile(temporary.filename().string()).bytes());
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

void LocalAgentProfileStore::storeLegacyPlaintext(const std::string& key, const std::string& profile,
                                                  const KeyFolder& folder) const {
  const std::string keyName = profile + std::string(plaintextExtension);
  const std::filesystem::path keyPath = folder.path() / keyName;
  bool alreadyHeld = false;
  if (folder.contains(keyName)) {
    const files::FileDescriptor existing = folder.openCheckedFile(keyName);
    try {
      const SecretBytes stored = KeyFolder::read(existing, keyPath);
      const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
      alreadyHeld = isValidUTF8(text) && trimmedView(text) == key;
    } catch (const std::exception&) {
      // Unreadable, or too large to be a key: written anew below.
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

std::optional<LocalAgentProfileStore::KeyFile> LocalAgentProfileStore::locateKeyFile(const std::string& profile) const {
  std::optional<KeyFolder> folder = KeyFolder::open(keyFolder());
  if (!folder) {
    const int error = errno;
    // Nothing to open as the key folder: the checks by path decide, and they read nothing. Either
    // no key file shows through that path, or what stands there is refused.
    if (!files::exists(profileFile(profile, sealedExtension)) &&
        !files::exists(profileFile(profile, plaintextExtension))) {
      return std::nullopt;
    }
    checkFolder();
    refuseUnopenedKeyFolder(error);
  }
  for (const std::string_view extension : {sealedExtension, plaintextExtension}) {
    std::string name = profile + std::string(extension);
    if (!folder->contains(name)) continue;
    folder->check();
    return KeyFile{std::move(*folder), std::move(name), extension == sealedExtension};
  }
  return std::nullopt;
}

std::string LocalAgentProfileStore::readKeyFile(const KeyFile& file) const {
  if (beforeKeyFileOpen_) beforeKeyFileOpen_();
  const SecretBytes stored = file.folder.readCheckedFile(file.name);
  if (file.sealed) {
    const SealedVault vault(stateDirectory_, SealedVault::Configuration::agentKeys(), *backend_);
    return utf8Repaired(vault.open(stored.bytes()).bytes());
  }
  const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
  if (!isValidUTF8(text))
    files::throwErrno(EILSEQ, "The stored key is not UTF-8 text:", file.folder.path() / file.name);
  return std::string(text);
}

std::string LocalAgentProfileStore::readOrvane(std::string_view profile) const {
  const std::string identifier = validateProfile(profile);
  const std::optional<KeyFile> file = locateKeyFile(identifier);
  if (!file) throw LocalAgentProfileStoreError::unavailable(profileFile(identifier, plaintextExtension).string());
  std::string text = readKeyFile(*file);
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
  const std::optional<KeyFile> file = locateKeyFile(identifier);
  if (!file) return false;
  file->folder.checkFile(file->name);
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
