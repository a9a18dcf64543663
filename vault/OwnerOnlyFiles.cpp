/*
 * Implements the vault's owner-only file steps on raw POSIX calls, turning each failure into an
 * exception that names the path. A write goes to an exclusively created 0600 temporary file beside
 * the target and is synced. It is then either renamed over the target (replace) or, in
 * TrustedFolder::publishNew, hard-linked into place so that an existing name is never overwritten.
 * Reads open without following a final link and without blocking, check the opened descriptor with
 * fstat, and stop one byte past a size limit. TrustedFolder keeps the descriptor from its checked
 * open, so every later read and publish resolves against that folder rather than its path.
 */
#include "vault/OwnerOnlyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

namespace orv::files {

// A descriptor that was released, moved from or never opened holds -1 and is left alone; an error
// from close is not reported here.
FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// The error uses the generic errno category, so callers can compare it with std::errc values.
void throwErrno(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// stat, not lstat, so the answer concerns a link's target; any stat failure, such as EACCES on a
// parent, also counts as not existing.
bool exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Walks the path from its first component, so an absolute path tries "/" first; EEXIST at any
// level is skipped. Folders that exist already keep their modes, and the umask still applies to a
// new folder's 0700.
void createOwnerOnlyDirectories(const std::filesystem::path& path) {
  std::filesystem::path partial;
  for (const auto& component : path) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      throwErrno(errno, "Could not create the folder", partial);
    }
  }
}

void setMode(const std::filesystem::path& path, unsigned mode) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    throwErrno(errno, "Could not set the permissions of", path);
  }
}

namespace {

// Twelve characters from 36 symbols. A collision is caught by O_EXCL at each caller, so the suffix
// only has to make one rare.
std::string randomSuffix() {
  std::random_device device;
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += alphabet[device() % (sizeof alphabet - 1)];
  return suffix;
}

}  // namespace

std::filesystem::path writeTemporarySibling(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  std::filesystem::path temporary;
  int fd = -1;
  // Up to 16 names are tried. Only EEXIST moves on to a fresh suffix; any other open error throws
  // at once. O_EXCL with O_NOFOLLOW means a link planted under the temporary name is never written
  // through.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = target.parent_path() / ("." + target.filename().string() + "." + randomSuffix() + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) throwErrno(errno, "Could not create", temporary);
  }
  // All 16 candidate names were already taken.
  if (fd < 0) throwErrno(EEXIST, "Could not create a temporary file beside", target);
  FileDescriptor file(fd);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried. A write that makes no progress counts as a failure, and the
    // partial file is removed before the throw.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // errno is saved first because unlink may overwrite it.
      const int error = errno;
      ::unlink(temporary.c_str());
      throwErrno(error, "Could not write", temporary);
    }
    written += static_cast<size_t>(count);
  }
  // fsync puts the contents on disk before the caller renames the file into place. release passes
  // the descriptor to close so that the destructor does not close it a second time, and a close
  // error is reported like a write error.
  if (::fsync(file.get()) != 0 || ::close(file.release()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwErrno(error, "Could not write", temporary);
  }
  return temporary;
}

// rename swaps the target in one step, so readers see either the old file or the new one. On
// failure the temporary is unlinked so that no stray sibling stays behind.
void replace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwErrno(error, "Could not move the new file to", target);
  }
}

void writeOwnerOnlyAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  // The bytes are already synced by writeTemporarySibling when the rename makes them visible.
  replace(writeTemporarySibling(target, bytes), target);
  setMode(target, 0600);
}

FileTooLargeError::FileTooLargeError(const std::filesystem::path& path)
    : std::system_error(std::make_error_code(std::errc::file_too_large), "Could not read " + path.string()) {}

FileDescriptor openForReading(int folder, const std::string& name) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. O_NOFOLLOW makes a link
  // at the last component fail with ELOOP. With AT_FDCWD the name resolves like an ordinary path.
  return FileDescriptor(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

SecretBytes readAtMost(int descriptor, size_t limit, const std::filesystem::path& path) {
  // One byte past the limit tells a file that is too large; nothing after it is read.
  SecretBytes buffer(limit + 1);
  size_t filled = 0;
  // Stops at end of file or once limit + 1 bytes are in. With a limit of 65536, a 70000-byte file
  // stops at 65537 bytes and is refused, while a file of exactly 65536 bytes is read to its end.
  while (filled < buffer.size()) {
    const ssize_t count = ::read(descriptor, buffer.data() + filled, buffer.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwErrno(errno, "Could not read", path);
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  if (filled > limit) throw FileTooLargeError(path);
  // The result is sized to what was read, so its size is the file's size.
  return SecretBytes(std::span<const uint8_t>(buffer.data(), filled));
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path, size_t limit) {
  FileDescriptor file(openForReading(AT_FDCWD, path.string()));
  if (file.get() < 0) throwErrno(errno, "Could not read", path);
  struct stat status {};
  // fstat checks the file that was opened, not whatever the path names now. A folder, FIFO or
  // device is refused before any read.
  if (::fstat(file.get(), &status) != 0) throwErrno(errno, "Could not read", path);
  if (!S_ISREG(status.st_mode)) throwErrno(EINVAL, "Not a regular file:", path);
  const SecretBytes bytes = readAtMost(file.get(), limit, path);
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

void remove(const std::filesystem::path& path) {
  // Unlike std::filesystem::remove, a missing file is an error here (ENOENT).
  if (::unlink(path.c_str()) != 0) throwErrno(errno, "Could not remove", path);
}

namespace {

namespace fs = std::filesystem;

constexpr mode_t ownerOnlyFolderMode = 0700;
constexpr mode_t ownerOnlyFileMode = 0600;

[[noreturn]] void throwFileError(const char* operation, const fs::path& path, int error) {
  throw fs::filesystem_error(operation, path, std::error_code(error, std::generic_category()));
}

// Applied to the stat of an opened descriptor. The owner must be the real user ID and the type
// must match exactly; no group or other write bit may be set, though read bits for others are
// allowed.
void requireTrusted(const struct stat& status, const fs::path& path, mode_t expectedType) {
  if (status.st_uid != ::getuid()) throw UntrustedStorageError(path.string() + " is not owned by the current user");
  if ((status.st_mode & S_IFMT) != expectedType)
    throw UntrustedStorageError(path.string() + " has the wrong file type");
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw UntrustedStorageError(path.string() + " must not be writable by group or others");
  }
}

// Creates the folder and its missing parents, each with mode 0700; existing ones keep theirs.
void createMissingFolders(const fs::path& folder) {
  // Walks upward and collects each path that lstat reports missing, stopping at the first one that
  // exists or fails in another way. For /a/b/c with only /a present, the list holds /a/b/c and
  // then /a/b, and they are created in reverse order, parents first.
  std::vector<fs::path> missing;
  for (fs::path path = folder; !path.empty(); path = path.parent_path()) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 || errno != ENOENT) break;
    missing.push_back(path);
    // The root is its own parent, so the walk must stop there.
    if (path == path.parent_path()) break;
  }
  for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
    if (::mkdir(path->c_str(), ownerOnlyFolderMode) != 0) {
      if (errno == EEXIST) continue;  // made by a concurrent process; checked when opened
      throwFileError("Could not create the folder", *path, errno);
    }
    // The umask may have taken bits away.
    if (::chmod(path->c_str(), ownerOnlyFolderMode) != 0) throwFileError("Could not set permissions", *path, errno);
  }
}

// Handles short writes by advancing the span past what was written; EINTR retries.
void writeAll(int descriptor, std::span<const uint8_t> bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwFileError("Could not write", path, errno);
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

}  // namespace

// Dereferencing is sound: with create set, open either returns a folder or throws.
TrustedFolder TrustedFolder::openOrCreate(fs::path path) { return *open(std::move(path), true); }

std::optional<TrustedFolder> TrustedFolder::openExisting(fs::path path) { return open(std::move(path), false); }

std::optional<TrustedFolder> TrustedFolder::open(fs::path path, bool create) {
  struct stat status {};
  // Only a missing entry leads to creation. Any other lstat failure, and any existing entry, goes
  // straight to the open below, which decides.
  if (::lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    // ENOTDIR: a parent is no folder, so nothing can exist here, nor be created.
    if (!create) return std::nullopt;
    createMissingFolders(path);
  }

  // O_DIRECTORY with O_NOFOLLOW refuses both a link and a non-folder in the final place; the lstat
  // above only decided whether to create.
  FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.isOpen()) {
    const int error = errno;
    // A link or a file in the folder's place; ENOTDIR alone could also mean a parent that is no folder.
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &status) == 0) {
      throw UntrustedStorageError(path.string() +
                                  (S_ISLNK(status.st_mode) ? " must not be a symlink" : " has the wrong file type"));
    }
    if ((error == ENOENT || error == ENOTDIR) && !create) return std::nullopt;  // gone since it was looked at
    throwFileError("Could not open the folder", path, error);
  }
  // The checks run on the opened descriptor, so a later swap of the path does not change which
  // folder this instance uses.
  if (::fstat(folder.get(), &status) != 0) throwFileError("Could not open the folder", path, errno);
  requireTrusted(status, path, S_IFDIR);
  return TrustedFolder(std::move(path), std::move(folder));
}

std::optional<SecretBytes> TrustedFolder::readFile(const std::string& name) const {
  // The file is opened relative to the folder's descriptor; filePath serves only for messages.
  const fs::path filePath = path_ / name;
  FileDescriptor file = openForReading(descriptor_.get(), name);
  if (!file.isOpen()) {
    // errno is read straight after the failed open, before anything else can change it.
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) throw UntrustedStorageError(filePath.string() + " must not be a symlink");
    throwFileError("Could not open", filePath, errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwFileError("Could not read", filePath, errno);
  requireTrusted(status, filePath, S_IFREG);
  // Going past the limit is reported as untrusted storage rather than as a plain read error.
  try {
    return readAtMost(file.get(), maximumFileBytes, filePath);
  } catch (const FileTooLargeError&) {
    throw UntrustedStorageError(filePath.string() + " is too large");
  }
}

bool TrustedFolder::publishNew(const std::string& name, std::span<const uint8_t> bytes) const {
  const fs::path filePath = path_ / name;
  const std::string temporaryName = "." + name + "." + randomSuffix() + ".tmp";
  FileDescriptor file(::openat(descriptor_.get(), temporaryName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnlyFileMode));
  if (!file.isOpen()) throwFileError("Could not create", path_ / temporaryName, errno);
  // Unlinks the temporary name on every exit, whether by throw or return. After a successful link
  // the data stays reachable under `name`, so this only drops the second name.
  struct RemoveTemporary {
    int folder;
    const std::string& name;
    ~RemoveTemporary() { ::unlinkat(folder, name.c_str(), 0); }
  } removeTemporary{descriptor_.get(), temporaryName};

  writeAll(file.get(), bytes, filePath);
  // fchmod restores the bits that the umask may have taken from the 0600 creation mode.
  if (::fchmod(file.get(), ownerOnlyFileMode) != 0) throwFileError("Could not set permissions", filePath, errno);
  // What is published is complete on disk before anyone can read it.
  if (::fsync(file.get()) != 0) throwFileError("Could not write", filePath, errno);

  // A link, unlike a rename, never replaces what another process published meanwhile.
  if (::linkat(descriptor_.get(), temporaryName.c_str(), descriptor_.get(), name.c_str(), 0) != 0) {
    // Someone published under this name first. The guard still removes the temporary.
    if (errno == EEXIST) return false;
    throwFileError("Could not publish", filePath, errno);
  }
  ::fsync(descriptor_.get());  // published either way; this only hastens it to disk
  return true;
}

}  // namespace orv::files
