#pragma once

#include "support/SecretBytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// Small POSIX file steps for secrets kept by the vault: owner-only modes, no following of links,
// and writes that either land whole or not at all. Failures throw std::system_error with the path.
namespace orv::files {

// Owns an open file descriptor and closes it when it goes away.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return descriptor_; }
  bool isOpen() const { return descriptor_ >= 0; }
  // Hands the descriptor to the caller, who closes it.
  int release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

 private:
  int descriptor_;
};

// Follows links: a dangling link does not exist.
bool exists(const std::filesystem::path& path);

// Creates the folder and any missing parents with mode 0700.
void createOwnerOnlyDirectories(const std::filesystem::path& path);
void setMode(const std::filesystem::path& path, unsigned mode);

// Writes bytes to a new owner-only (0600) file beside `target`, created exclusively, and returns
// its path. The caller publishes it with `replace` or removes it.
std::filesystem::path writeTemporarySibling(const std::filesystem::path& target, std::span<const uint8_t> bytes);
// Moves `temporary` over `target` in one step.
void replace(const std::filesystem::path& temporary, const std::filesystem::path& target);
// A temporary sibling, written and moved into place, then set to 0600.
void writeOwnerOnlyAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// A file larger than its kind can be: not read past its limit. The description names the path.
class FileTooLargeError : public std::system_error {
 public:
  explicit FileTooLargeError(const std::filesystem::path& path);
};

// Opens `name` in the folder `folder` (a descriptor) for reading, never following a link and
// never blocking on a FIFO or a device. The descriptor is invalid, with errno set, when it fails.
FileDescriptor openForReading(int folder, const std::string& name);
// Reads an open file to its end; FileTooLargeError once it holds more than `limit` bytes.
SecretBytes readAtMost(int descriptor, size_t limit, const std::filesystem::path& path);

// Reads a whole regular file of at most `limit` bytes, without following a link at its last
// component and without blocking on a FIFO put in its place.
std::vector<uint8_t> readBytes(const std::filesystem::path& path, size_t limit);
void remove(const std::filesystem::path& path);

[[noreturn]] void throwErrno(int error, const std::string& what, const std::filesystem::path& path);

// A folder or file that someone else could have planted, or could still swap: a symbolic link, not
// owned by the current user, of the wrong type, or writable by group or others. The description
// names the path and the failed rule.
class UntrustedStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A folder of key handles, opened once and checked, so the folder that was checked is the folder
// that is used: files are read and published relative to its descriptor. Files are refused when
// they are untrusted; being readable by others is allowed. Other failures throw
// std::filesystem::filesystem_error.
class TrustedFolder {
 public:
  // Creates the folder first, with any missing parents at mode 0700, when it does not exist.
  static TrustedFolder openOrCreate(std::filesystem::path path);
  // Nothing when the folder does not exist.
  static std::optional<TrustedFolder> openExisting(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // No key handle comes near this size.
  static constexpr size_t maximumFileBytes = 64 * 1024;

  // The whole file; nothing when no file of that name exists. A FIFO in its place, or a file
  // larger than `maximumFileBytes`, is refused without blocking or reading it whole.
  std::optional<SecretBytes> readFile(const std::string& name) const;

  // Publishes a complete owner-only (0600) file under `name` without ever replacing one: the bytes
  // go to a fresh private file that is synced and then linked into place. False when the name is
  // taken already, by a file of any kind.
  bool publishNew(const std::string& name, std::span<const uint8_t> bytes) const;

 private:
  TrustedFolder(std::filesystem::path path, FileDescriptor descriptor)
      : path_(std::move(path)), descriptor_(std::move(descriptor)) {}

  static std::optional<TrustedFolder> open(std::filesystem::path path, bool create);

  std::filesystem::path path_;
  FileDescriptor descriptor_;
};

}  // namespace orv::files
