#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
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

// Reads a whole file without following a link at its last component.
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
void remove(const std::filesystem::path& path);

[[noreturn]] void throwErrno(int error, const std::string& what, const std::filesystem::path& path);

}  // namespace orv::files
