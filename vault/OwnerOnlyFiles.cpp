#include "vault/OwnerOnlyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

namespace orv::files {

FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void throwErrno(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

bool exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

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
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = target.parent_path() / ("." + target.filename().string() + "." + randomSuffix() + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) throwErrno(errno, "Could not create", temporary);
  }
  if (fd < 0) throwErrno(EEXIST, "Could not create a temporary file beside", target);
  FileDescriptor file(fd);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      throwErrno(error, "Could not write", temporary);
    }
    written += static_cast<size_t>(count);
  }
  if (::fsync(file.get()) != 0 || ::close(file.release()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwErrno(error, "Could not write", temporary);
  }
  return temporary;
}

void replace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwErrno(error, "Could not move the new file to", target);
  }
}

void writeOwnerOnlyAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  replace(writeTemporarySibling(target, bytes), target);
  setMode(target, 0600);
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) throwErrno(errno, "Could not read", path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwErrno(errno, "Could not read", path);
    if (count == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  return bytes;
}

void remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) throwErrno(errno, "Could not remove", path);
}

}  // namespace orv::files
